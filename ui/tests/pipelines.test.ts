import { afterEach, describe, expect, it } from 'vitest';
import { createFlows, type Flows } from '../src/app/flows';
import { devStepForCheck, firstBlockingCheck } from '../src/app/pipelines';
import { createMemoryStore, initialLauncherState, type LauncherState, type StateStore } from '../src/app/state';
import type { GameEntry } from '../src/bridge/types';
import {
  AION,
  SETTINGS,
  answer,
  apiFailure,
  envelope,
  installFakeBridge,
  reject,
  standardHandlers,
  type FakeBridge,
  type Handler,
} from './support/fakeBridge';

let bridge: FakeBridge;
afterEach(() => bridge?.uninstall());

const OTHER: GameEntry = {
  id: 'coming-soon-1',
  title: 'Next',
  clientLaunchModes: [
    { id: 'first', title: 'First' },
    { id: 'blockedPrimary', title: 'Blocked primary', primary: true, blocked: true },
  ],
};

const BOOTSTRAP = { user: { username: 'pilot' }, status: { serverStatus: 'ONLINE' } };

function launchHandlers(overrides: Record<string, Handler> = {}): Record<string, Handler> {
  return standardHandlers({
    orvane_get_bootstrap: answer(envelope(BOOTSTRAP)),
    orvane_create_launch_token: answer(envelope({ token: 'tok-1', expiresIn: 60 })),
    check_game_client_config: answer([
      { key: 'clientLauncher', ok: true, message: 'Launcher executable: x' },
      { key: 'clientRoot', ok: false, message: 'Client root: y' },
    ]),
    launch_game: answer('Aion launch started via officialRootLauncher'),
    check_game_status: answer({ game_id: 'aion35', mode: 'dev', checks: [] }),
    ...overrides,
  });
}

/** A store that also records every value a member took, in order. */
function recordingStore(state: Partial<LauncherState>) {
  const inner = createMemoryStore({
    ...initialLauncherState(),
    settings: { ...SETTINGS },
    games: [AION, OTHER],
    ...state,
  });
  const history: Array<Partial<LauncherState>> = [];
  const store: StateStore = {
    get: inner.get,
    patch: (changes) => {
      history.push(changes);
      inner.patch(changes);
    },
  };
  const trail = (key: keyof LauncherState) =>
    history.filter((changes) => key in changes).map((changes) => changes[key]);
  return { store, trail, history };
}

function setup(overrides: Record<string, Handler> = {}, state: Partial<LauncherState> = {}) {
  bridge = installFakeBridge(launchHandlers(overrides));
  const { store, trail, history } = recordingStore(state);
  return { store, trail, history, flows: createFlows(store) };
}

const signedIn: Partial<LauncherState> = { user: { username: 'pilot' } };
const idle = (state: LauncherState) => [state.launchKind, state.playerStep, state.devStep];

describe('player launch', () => {
  it('walks the eight steps, sends its commands in order and returns to idle', async () => {
    const { store, trail, flows } = setup({}, signedIn);
    await flows.playerLaunch('officialRootLauncher');
    expect(bridge.commands()).toEqual([
      'orvane_get_bootstrap',
      'orvane_create_launch_token',
      'check_game_client_config',
      'launch_game',
      'write_launcher_log',
      'write_launcher_log',
    ]);
    expect(bridge.calls[1].args).toEqual({ gameId: 'aion35' });
    expect(bridge.calls[2].args).toEqual({ gameId: 'aion35' });
    // The token stays in the page: the client is started with the mode alone.
    expect(bridge.calls[3].args).toEqual({ gameId: 'aion35', launchModeId: 'officialRootLauncher' });
    expect(bridge.calls.slice(4).map((call) => call.args.message)).toEqual([
      'Launch token created for aion35; launched via officialRootLauncher.',
      'Launch token создан для трекинга Orvane. Aion 3.5 запускается через стандартный путь клиента.',
    ]);
    expect(trail('playerStep')).toEqual([0, 1, 2, 3, 4, 5, 6, 7, -1]);
    expect(trail('launchKind')).toEqual(['player', 'none']);
    expect(idle(store.get())).toEqual(['none', -1, -1]);
    expect(store.get().errorMessage).toBe('');
    expect(store.get().bootstrapData).toEqual(BOOTSTRAP);
  });

  const tokenOnly = (data: unknown) => answer(envelope(data));
  it.each<[string, Record<string, Handler>, Partial<LauncherState>, string, number, string[]]>([
    ['nobody signed in', {}, {}, 'Сначала войдите в аккаунт Orvane (Player Mode).', 0, []],
    [
      'forced update',
      { orvane_get_bootstrap: answer(envelope({ status: { forceUpdate: true } })) },
      signedIn,
      'Требуется принудительное обновление',
      2,
      ['orvane_get_bootstrap'],
    ],
    [
      'maintenance',
      { orvane_get_bootstrap: answer(envelope({ status: { maintenanceMode: 1 } })) },
      signedIn,
      'Сервер на обслуживании',
      3,
      ['orvane_get_bootstrap'],
    ],
    [
      'refused token',
      { orvane_create_launch_token: answer(apiFailure('Token refused')) },
      signedIn,
      'Token refused',
      5,
      ['orvane_get_bootstrap', 'orvane_create_launch_token'],
    ],
    [
      'empty token beside a filled launchToken',
      { orvane_create_launch_token: tokenOnly({ token: '', launchToken: 'L' }) },
      signedIn,
      'Контракт launch token не совпадает',
      5,
      ['orvane_get_bootstrap', 'orvane_create_launch_token'],
    ],
    [
      'token 0',
      { orvane_create_launch_token: tokenOnly({ token: 0 }) },
      signedIn,
      'Контракт launch token не совпадает',
      5,
      ['orvane_get_bootstrap', 'orvane_create_launch_token'],
    ],
    [
      'no token at all',
      { orvane_create_launch_token: tokenOnly(null) },
      signedIn,
      'Контракт launch token не совпадает',
      5,
      ['orvane_get_bootstrap', 'orvane_create_launch_token'],
    ],
    [
      'empty client-config list',
      { check_game_client_config: answer([]) },
      signedIn,
      'Конфигурация клиента не совпадает',
      6,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config'],
    ],
    [
      'first client-config item not ok',
      { check_game_client_config: answer([{ key: 'aionConfig', ok: false }, { ok: true }]) },
      signedIn,
      'Конфигурация клиента не совпадает',
      6,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config'],
    ],
    [
      'first client-config item ok as text',
      { check_game_client_config: answer([{ ok: 'true' }]) },
      signedIn,
      'Конфигурация клиента не совпадает',
      6,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config'],
    ],
    [
      'client-config command refused',
      { check_game_client_config: reject('Игра не подключена.') },
      signedIn,
      'Игра не подключена.',
      6,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config'],
    ],
    [
      'launch refused',
      { launch_game: reject('exe not found: /x/Bin32/aion.bin') },
      signedIn,
      'exe not found: /x/Bin32/aion.bin',
      7,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config', 'launch_game'],
    ],
  ])('stops at the first failure: %s', async (_name, overrides, state, message, lastStep, commands) => {
    const { store, trail, flows } = setup(overrides, state);
    await flows.playerLaunch('officialRootLauncher');
    expect(store.get().errorMessage).toBe(message);
    expect(bridge.commands()).toEqual(commands);
    const steps = trail('playerStep');
    expect(steps[steps.length - 2]).toBe(lastStep);
    expect(idle(store.get())).toEqual(['none', -1, -1]);
    expect(store.get().failedCheckIndex).toBeNull();
  });

  it('keeps the bootstrap data when a flag stops the launch', async () => {
    const data = { status: { forceUpdate: true } };
    const { store, flows } = setup({ orvane_get_bootstrap: answer(envelope(data)) }, signedIn);
    await flows.playerLaunch('officialRootLauncher');
    expect(store.get().bootstrapData).toEqual(data);
  });

  it.each([
    ['refused with a message', answer(apiFailure('Service down')), 'Service down'],
    ['refused without a message', answer({ ok: false, error: { kind: 'ServerError', message: '' } }), 'API недоступен'],
    ['answered without data', answer(envelope(null)), 'API недоступен'],
    ['command rejected', reject('boom'), 'Command execution failed'],
  ])('a bootstrap load that fails (%s) marks the platform offline', async (_name, handler, message) => {
    const { store, flows } = setup({ orvane_get_bootstrap: handler }, { ...signedIn, authState: 'bootstrap_loaded' });
    await flows.playerLaunch('officialRootLauncher');
    expect(store.get().errorMessage).toBe(message);
    expect(store.get().authState).toBe('offline');
    expect(bridge.commands()).toEqual(['orvane_get_bootstrap']);
    expect(idle(store.get())).toEqual(['none', -1, -1]);
  });

  it('uses launchToken when token is absent', async () => {
    const { store, flows } = setup({ orvane_create_launch_token: answer(envelope({ launchToken: 'L-2' })) }, signedIn);
    await flows.playerLaunch('officialRootLauncher');
    expect(bridge.commands()).toContain('launch_game');
    expect(store.get().errorMessage).toBe('');
  });

  it('a log line that cannot be written after the start still ends the run', async () => {
    const { store, flows } = setup({ write_launcher_log: reject('Permission denied') }, signedIn);
    await expect(flows.playerLaunch('officialRootLauncher')).rejects.toBe('Permission denied');
    expect(bridge.commands()).toContain('launch_game');
    expect(idle(store.get())).toEqual(['none', -1, -1]);
    expect(store.get().errorMessage).toBe('');
  });

  it('does nothing without a game', async () => {
    const { store, trail, flows } = setup({}, { ...signedIn, games: [] });
    await flows.playerLaunch('officialRootLauncher');
    expect(bridge.commands()).toEqual([]);
    expect(trail('launchKind')).toEqual([]);
    expect(idle(store.get())).toEqual(['none', -1, -1]);
  });
});

describe('dev launch', () => {
  const status = (...checks: Array<Record<string, unknown>>) => answer({ game_id: 'aion35', mode: 'dev', checks });

  it('checks the status, starts the client and notes the mode it sent', async () => {
    const { store, trail, flows } = setup({}, { mode: 'dev', errorMessage: 'old', failedCheckIndex: 4 });
    await flows.devLaunch('legacyQuorixLauncher');
    expect(bridge.commands()).toEqual(['check_game_status', 'launch_game', 'write_launcher_log']);
    expect(bridge.calls[0].args).toEqual({ gameId: 'aion35' });
    expect(bridge.calls[1].args).toEqual({ gameId: 'aion35', launchModeId: 'legacyQuorixLauncher' });
    expect(bridge.calls[2].args).toEqual({ message: 'Dev Aion launch started via legacyQuorixLauncher.' });
    expect(trail('devStep')).toEqual([0, 7, -1]);
    const state = store.get();
    expect(state.lastLaunchNote).toBe('Aion запущен через legacyQuorixLauncher');
    expect(state.errorMessage).toBe('');
    expect(state.failedCheckIndex).toBeNull();
    expect(state.gameStatus).toEqual({ game_id: 'aion35', mode: 'dev', checks: [] });
    expect(idle(state)).toEqual(['none', -1, -1]);
  });

  it.each<[string, Array<Record<string, unknown>>, string, number]>([
    ['client folder missing', [{ key: 'clientRoot', ok: false, message: 'Client root: /c' }], 'Client root: /c', 6],
    [
      'launcher program missing',
      [
        { key: 'clientRoot', ok: true },
        { key: 'launchMode', ok: false, message: 'Primary launcher: /c/a.exe' },
      ],
      'Primary launcher: /c/a.exe',
      6,
    ],
    [
      'empty host',
      [
        { key: 'serverRoot', ok: false, message: 'Server root: /s' },
        { key: 'serverHost', ok: false, message: 'Aion host: :2106' },
      ],
      'Aion host: :2106',
      1,
    ],
    ['failing check without a message', [{ key: 'launchMode', ok: false, message: null }], 'Aion checks failed', 6],
    [
      'first blocking check wins',
      [
        { key: 'serverHost', ok: false, message: 'host' },
        { key: 'clientRoot', ok: false, message: 'root' },
      ],
      'host',
      1,
    ],
  ])('stops at a failing check: %s', async (_name, checks, message, failedStep) => {
    const { store, flows } = setup({ check_game_status: status(...checks) }, { mode: 'dev' });
    await flows.devLaunch('officialRootLauncher');
    expect(bridge.commands()).toEqual(['check_game_status']);
    const state = store.get();
    expect(state.errorMessage).toBe(message);
    expect(state.failedCheckIndex).toBe(failedStep);
    expect(state.lastLaunchNote).toBe('');
    expect(idle(state)).toEqual(['none', -1, -1]);
  });

  it.each([
    ['server folder missing', [{ key: 'serverRoot', ok: false, message: 'Server root: /s' }]],
    [
      'ports closed',
      [
        { key: 'loginPortReachable', ok: false },
        { key: 'gamePortReachable', ok: false },
      ],
    ],
    ['unreadable game file', [{ key: 'aionConfig', ok: false, message: 'Aion config parse error: x' }]],
  ])('goes on past checks that do not block: %s', async (_name, checks) => {
    const { store, flows } = setup({ check_game_status: status(...checks) }, { mode: 'dev' });
    await flows.devLaunch('officialRootLauncher');
    expect(bridge.commands()).toEqual(['check_game_status', 'launch_game', 'write_launcher_log']);
    expect(store.get().failedCheckIndex).toBeNull();
  });

  it.each([
    [
      'status check',
      { check_game_status: reject('poisoned lock: another task failed inside') },
      'poisoned lock: another task failed inside',
      ['check_game_status'],
    ],
    [
      'launch',
      { launch_game: reject('exe not found: /c/a.exe') },
      'exe not found: /c/a.exe',
      ['check_game_status', 'launch_game'],
    ],
  ])('a rejected %s ends the run with its text', async (_name, overrides, message, commands) => {
    const { store, flows } = setup(overrides, { mode: 'dev', lastLaunchNote: 'Aion запущен через earlier' });
    await flows.devLaunch('officialRootLauncher');
    expect(bridge.commands()).toEqual(commands);
    expect(store.get().errorMessage).toBe(message);
    expect(store.get().lastLaunchNote).toBe('Aion запущен через earlier');
    expect(store.get().failedCheckIndex).toBeNull();
    expect(idle(store.get())).toEqual(['none', -1, -1]);
  });
});

describe('game card start', () => {
  it.each([
    [
      'player',
      signedIn,
      ['orvane_get_bootstrap', 'orvane_create_launch_token', 'check_game_client_config', 'launch_game'],
    ],
    ['dev', { mode: 'dev' }, ['check_game_status', 'launch_game']],
  ])('selects the card game and starts its primary mode (%s)', async (_mode, state, commands) => {
    const { store, flows } = setup({}, state);
    await flows.playGame('coming-soon-1');
    expect(store.get().selectedGameId).toBe('coming-soon-1');
    expect(store.get().launchModeId).toBe('officialRootLauncher');
    const sent = bridge.commands().filter((command) => command !== 'write_launcher_log');
    expect(sent).toEqual(commands);
    const launch = bridge.calls.find((call) => call.command === 'launch_game');
    // The first primary mode is started even when it is blocked.
    expect(launch?.args).toEqual({ gameId: 'coming-soon-1', launchModeId: 'blockedPrimary' });
  });

  it('starts a game without a primary mode with the default id', async () => {
    const { flows } = setup({}, { mode: 'dev' });
    await flows.playGame('aion35');
    expect(bridge.calls.find((call) => call.command === 'launch_game')?.args.launchModeId).toBe('officialRootLauncher');
  });
});

describe('failing check to fix step', () => {
  it.each([
    ['clientRoot', 6],
    ['launchMode', 6],
    ['serverHost', 1],
  ])('%s -> %i', (key, position) => expect(devStepForCheck(key)).toBe(position));

  it.each([
    ['no status', null, null],
    ['passing checks', { checks: [{ key: 'clientRoot', ok: true }] }, null],
    ['non-blocking failure only', { checks: [{ key: 'serverRoot', ok: false }] }, null],
    ['ok false-like 0', { checks: [{ key: 'serverHost', ok: 0 }] }, 'serverHost'],
    ['checks not a list', { checks: 'x' }, null],
  ])('first blocking check: %s', (_name, status, key) => {
    expect(firstBlockingCheck(status as never)?.key ?? null).toBe(key);
  });
});

describe('one launch at a time', () => {
  type Start = 'player' | 'dev' | 'card';
  const start: Record<Start, (flows: Flows) => Promise<void>> = {
    player: (flows) => flows.playerLaunch('officialRootLauncher'),
    dev: (flows) => flows.devLaunch('officialRootLauncher'),
    // In mode "dev" a card starts the local pipeline.
    card: (flows) => flows.playGame('coming-soon-1'),
  };
  const first: Record<Start, [string, unknown]> = {
    player: ['orvane_get_bootstrap', envelope(BOOTSTRAP)],
    dev: ['check_game_status', { checks: [] }],
    card: ['check_game_status', { checks: [] }],
  };
  const both = { ...signedIn, mode: 'dev' };

  it.each<[Start, Start]>([
    ['player', 'player'],
    ['player', 'dev'],
    ['dev', 'player'],
    ['dev', 'dev'],
    ['card', 'card'],
    ['player', 'card'],
  ])('a %s start ignores a %s start while it runs, and one after it ends goes', async (running, next) => {
    const { store, history, flows } = setup({}, both);
    const [command, reply] = first[running];
    const held = bridge.hold(command);
    const run = start[running](flows);
    const call = await held;
    const changes = history.length;
    const selected = store.get().selectedGameId;

    await start[next](flows);
    expect(bridge.commands()).toEqual([command]);
    // Nothing shown either: not a step, a message or the card's game.
    expect(history).toHaveLength(changes);
    expect(store.get().selectedGameId).toBe(selected);

    call.answer(reply);
    await run;
    bridge.calls.length = 0;
    await start[next](flows);
    expect(bridge.commands()).toContain('launch_game');
  });

  // However a run ends, a later one starts.
  it.each<[string, Start, Record<string, Handler>, Partial<LauncherState>]>([
    ['player success', 'player', {}, signedIn],
    ['dev success', 'dev', {}, { mode: 'dev' }],
    ['nobody signed in', 'player', {}, {}],
    ['service unreachable', 'player', { orvane_get_bootstrap: answer(apiFailure('down')) }, signedIn],
    [
      'forced update',
      'player',
      { orvane_get_bootstrap: answer(envelope({ status: { forceUpdate: true } })) },
      signedIn,
    ],
    [
      'blocking check',
      'dev',
      { check_game_status: answer({ checks: [{ key: 'clientRoot', ok: false }] }) },
      { mode: 'dev' },
    ],
    ['player launch refused', 'player', { launch_game: reject('exe not found: /x') }, signedIn],
    ['status check refused', 'dev', { check_game_status: reject('poisoned lock') }, { mode: 'dev' }],
    ['player log line refused', 'player', { write_launcher_log: reject('Permission denied') }, signedIn],
    ['dev log line refused', 'dev', { write_launcher_log: reject('Permission denied') }, { mode: 'dev' }],
  ])('the guard ends with the run: %s', async (_name, kind, overrides, state) => {
    const { trail, flows } = setup(overrides, state);
    await start[kind](flows).catch(() => undefined);
    const sent = bridge.commands();
    const once = trail('launchKind');
    expect(once).toEqual([kind, 'none']);
    await start[kind](flows).catch(() => undefined);
    expect(bridge.commands()).toEqual([...sent, ...sent]);
    expect(trail('launchKind')).toEqual([...once, ...once]);
  });
});

describe('without the game list', () => {
  it.each<[string, (flows: Flows) => Promise<void>]>([
    ['player', (flows) => flows.playerLaunch('officialRootLauncher')],
    ['dev', (flows) => flows.devLaunch('officialRootLauncher')],
    ['legacy', (flows) => flows.devLaunch('legacyQuorixLauncher')],
  ])('a %s start says why and sends nothing', async (_name, launch) => {
    const reason = 'expected `,` or `}` at line 3 column 3';
    const { store, trail, flows } = setup({}, { ...signedIn, mode: 'dev', games: [], gamesError: reason });
    await launch(flows);
    expect(bridge.commands()).toEqual([]);
    expect(store.get().errorMessage).toBe(reason);
    expect(trail('launchKind')).toEqual([]);
  });
});
