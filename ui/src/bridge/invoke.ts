// The page's one way into the back end: a named command with JSON arguments.
declare global {
  interface Window {
    webkit?: { messageHandlers?: { orvane?: { postMessage(message: string): Promise<string> } } };
  }
}

export interface InvokeOptions {
  /** The command holds the window still while it runs: what the page shows now is painted first. */
  paintFirst?: boolean;
}

/** The longest wait for the page's frame: a page whose frames are held back must not hold a command. */
export const FRAME_WAIT_LIMIT_MS = 1000;

/**
 * Resolves once what the page shows now is drawn: the engine paints a frame right after its
 * animation-frame callbacks and sends it to the window, so a task queued from one comes after the
 * frame. A hidden page draws no frames and goes at once.
 */
export function afterNextFrame(): Promise<void> {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => {
    const limit = setTimeout(resolve, FRAME_WAIT_LIMIT_MS);
    requestAnimationFrame(() => {
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0);
    });
  });
}

/** Rejects with the error text itself, a string, which callers show and compare as it is. */
export async function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options: InvokeOptions = {},
): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvane;
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the rejection is the error text
  if (!handler) throw 'launcher bridge unavailable';
  if (options.paintFirst === true) await afterNextFrame();
  const reply = JSON.parse(await handler.postMessage(JSON.stringify({ command, args }))) as
    { ok: true; value: T } | { ok: false; error: string };
  if (reply.ok) return reply.value;
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the rejection is the error text
  throw reply.error;
}
