// A stand-in for the launcher's message handler: records every call and answers,
// rejects or holds it as the test says.

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

export type Reply = { value: unknown } | { error: string };
export type Handler = Reply | ((args: Record<string, unknown>) => Reply);

export const answer = (value: unknown): Reply => ({ value });
export const reject = (error: string): Reply => ({ error });

interface HeldCall {
  command: string;
  answer(value: unknown): void;
  reject(error: string): void;
}

export interface FakeBridge {
  calls: RecordedCall[];
  commands(): string[];
  on(command: string, handler: Handler): void;
  /** The next call of the command waits until the test answers it. */
  hold(command: string): Promise<HeldCall>;
  uninstall(): void;
}

export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const calls: RecordedCall[] = [];
  const holds = new Map<string, Array<(held: HeldCall) => void>>();

  const postMessage = (message: string): Promise<string> => {
    const { command, args } = JSON.parse(message) as RecordedCall;
    calls.push({ command, args });
    const waiting = holds.get(command);
    if (waiting && waiting.length > 0) {
      const notify = waiting.shift()!;
      return new Promise<string>((resolve) =>
        notify({
          command,
          answer: (value) => resolve(JSON.stringify({ ok: true, value: value ?? null })),
          reject: (error) => resolve(JSON.stringify({ ok: false, error })),
        }),
      );
    }
    const handler = table.get(command);
    const reply: Reply =
      handler === undefined
        ? { error: `command ${command} not found` }
        : typeof handler === 'function'
          ? handler(args)
          : handler;
    return Promise.resolve(
      JSON.stringify('error' in reply ? { ok: false, error: reply.error } : { ok: true, value: reply.value ?? null }),
    );
  };

  window.webkit = { messageHandlers: { orvane: { postMessage } } };
  // The window's frames come at once, so that a command sent after one is as quick to settle as any other.
  const engineFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => window.setTimeout(() => callback(performance.now()), 0);
  return {
    calls,
    commands: () => calls.map((call) => call.command),
    on: (command, handler) => table.set(command, handler),
    hold: (command) =>
      new Promise<HeldCall>((resolve) => {
        const list = holds.get(command) ?? [];
        list.push(resolve);
        holds.set(command, list);
      }),
    uninstall: () => {
      delete window.webkit;
      window.requestAnimationFrame = engineFrame;
    },
  };
}

/** Lets every settled promise run its continuations. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

export const SETTINGS = {
  projectRoot: 'd:\\ORVANE',
  activeGameId: 'aion35',
  theme: 'neon-dark',
  logsDir: 'd:\\ORVANE\\OrvaneLauncher\\logs',
  apiBaseUrl: 'https://api.orvane.test',
  productionApiBaseUrl: 'https://api.orvane.test',
  environment: 'development',
  mode: 'player',
};

export const AION = {
  id: 'aion35',
  title: 'Aion',
  subtitle: 'Classic 3.5',
  status: 'local-dev',
  clientLaunchModes: [
    { id: 'officialRootLauncher', title: 'Official', primary: true },
    { id: 'legacyQuorixLauncher', title: 'Legacy' },
  ],
};

export const SESSION = {
  rememberMe: false,
  lastLoginHint: null,
  secureStorageAvailable: false,
  restored: false,
  warning: 'Session restore requires persisted auth contract (cookie/token) confirmation',
};

export const envelope = (data: unknown) => ({ ok: true, data, meta: { status: 200 } });
export const apiFailure = (message: string, extra: Record<string, unknown> = {}) => ({
  ok: false,
  error: { kind: 'Unauthorized', message, status: 401, ...extra },
});

/** A back end that answers start-up and a successful sign-in. */
export function standardHandlers(overrides: Record<string, Handler> = {}): Record<string, Handler> {
  return {
    get_launcher_settings: answer(SETTINGS),
    list_games: answer([AION]),
    session_get_status: answer({ ...SESSION, warning: null, lastLoginHint: 'pilot@orvane.test' }),
    session_restore: answer(SESSION),
    session_store_secure: (args) => answer({ ...SESSION, rememberMe: args.rememberMe, lastLoginHint: args.loginHint }),
    session_clear: answer(SESSION),
    set_launcher_mode: (args) => answer(args.mode),
    update_launcher_settings: (args) => answer({ ...SETTINGS, ...(args.partialSettings as object) }),
    reset_launcher_settings: answer(SETTINGS),
    write_launcher_log: answer(null),
    check_game_status: answer({ game_id: 'aion35', mode: 'dev', checks: [] }),
    get_launcher_resolved_paths: answer({ launcher_root: '/r' }),
    orvane_login: answer(envelope({ user: { username: 'pilot' } })),
    orvane_logout: answer(envelope(null)),
    orvane_get_me: answer(envelope({ user: { username: 'pilot', role: 'user' } })),
    orvane_get_bootstrap: answer(envelope({ user: { username: 'pilot' }, status: { serverStatus: 'ONLINE' } })),
    orvane_get_game_link_status: answer(envelope({ linked: false })),
    ...overrides,
  };
}
