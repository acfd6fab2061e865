import { afterEach, describe, expect, it } from 'vitest';
import { invokeCommand } from '../src/bridge/invoke';

type Handler = { postMessage(message: string): Promise<string> };

function installBridge(answer: (call: { command: string; args: unknown }) => unknown): string[] {
  const sent: string[] = [];
  const handler: Handler = {
    postMessage(message: string) {
      sent.push(message);
      return Promise.resolve(JSON.stringify(answer(JSON.parse(message) as { command: string; args: unknown })));
    },
  };
  (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { orvane: handler } };
  return sent;
}

afterEach(() => {
  delete (window as unknown as { webkit?: unknown }).webkit;
});

describe('invokeCommand', () => {
  it('sends the name and arguments as JSON text and resolves with the value', async () => {
    const sent = installBridge(() => ({ ok: true, value: { mode: 'dev' } }));
    await expect(invokeCommand('get_launcher_mode', { x: 1 })).resolves.toEqual({ mode: 'dev' });
    expect(sent).toEqual(['{"command":"get_launcher_mode","args":{"x":1}}']);
  });

  it('rejects with the plain error text', async () => {
    installBridge(() => ({ ok: false, error: 'Игра не подключена.' }));
    await expect(invokeCommand('launch_game')).rejects.toBe('Игра не подключена.');
  });
});
