// The page's one way into the back end: a named command with JSON arguments.
declare global {
  interface Window {
    webkit?: { messageHandlers?: { orvane?: { postMessage(message: string): Promise<string> } } };
  }
}

export async function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvane;
  if (!handler) throw 'launcher bridge unavailable';
  const reply = JSON.parse(await handler.postMessage(JSON.stringify({ command, args }))) as
    | { ok: true; value: T }
    | { ok: false; error: string };
  if (reply.ok) return reply.value;
  throw reply.error;
}
