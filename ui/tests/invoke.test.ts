import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendCommand } from '../src/bridge/commands';
import { FRAME_WAIT_LIMIT_MS, invokeCommand } from '../src/bridge/invoke';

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

describe('a command that holds the window still', () => {
  // The engine's frames, run by the test.
  let frames: FrameRequestCallback[] = [];
  const runFrame = () => {
    const due = frames;
    frames = [];
    for (const callback of due) callback(0);
  };
  const setVisibility = (state: DocumentVisibilityState) =>
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

  beforeEach(() => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    setVisibility('visible');
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
    delete (document as unknown as { visibilityState?: unknown }).visibilityState;
  });

  it('is sent in a task after the next frame, a quick one at once', async () => {
    const sent = installBridge((call) => ({ ok: true, value: call.command }));
    const slow = invokeCommand('orvane_login', {}, { paintFirst: true });
    const quick = invokeCommand('get_launcher_settings');
    expect(sent).toEqual(['{"command":"get_launcher_settings","args":{}}']);
    await tick();
    expect(sent).toHaveLength(1);
    runFrame();
    // Still inside the frame: the engine paints it before the next task.
    expect(sent).toHaveLength(1);
    await tick();
    expect(sent).toEqual(['{"command":"get_launcher_settings","args":{}}', '{"command":"orvane_login","args":{}}']);
    await expect(slow).resolves.toBe('orvane_login');
    await expect(quick).resolves.toBe('get_launcher_settings');
  });

  it('goes at once from a hidden page, and after the limit where no frame comes', async () => {
    const sent = installBridge(() => ({ ok: true, value: null }));
    setVisibility('hidden');
    void invokeCommand('orvane_get_me', {}, { paintFirst: true });
    expect(sent).toHaveLength(0);
    await tick();
    expect(sent).toHaveLength(1);
    expect(frames).toHaveLength(0);

    // No frame comes: the test's frames run only when it says so.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    setVisibility('visible');
    void invokeCommand('orvane_get_me', {}, { paintFirst: true });
    await vi.advanceTimersByTimeAsync(FRAME_WAIT_LIMIT_MS - 1);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(2);
  });

  it('is told by sendCommand for exactly the commands that wait on the outside world', async () => {
    const sent = installBridge(() => ({ ok: true, value: null }));
    const commands = () => sent.map((message) => (JSON.parse(message) as { command: string }).command);
    void sendCommand('list_games');
    void sendCommand('orvane_get_bootstrap');
    void sendCommand('check_game_status', { gameId: 'aion35' });
    expect(commands()).toEqual(['list_games']);
    expect(frames).toHaveLength(2);
    runFrame();
    await tick();
    expect(commands()).toEqual(['list_games', 'orvane_get_bootstrap', 'check_game_status']);
  });
});
