// The page's one way into the back end: a named command with JSON arguments.
declare global {
  interface Window {
    webkit?: { messageHandlers?: { orvane?: { postMessage(message: string): Promise<string> } } };
  }
}

/** Rejects with the error text itself, a string, which callers show and compare as it is. */
export async function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvane;
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the rejection is the error text
  if (!handler) throw 'launcher bridge unavailable';
  const reply = JSON.parse(await handler.postMessage(JSON.stringify({ command, args }))) as
    { ok: true; value: T } | { ok: false; error: string };
  if (reply.ok) return reply.value;
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the rejection is the error text
  throw reply.error;
}
