import { afterEach, describe, expect, it } from 'vitest';
import { createFlows, defaultLaunchModeId } from '../src/app/flows';
import { createMemoryStore, initialLauncherState, type LauncherState } from '../src/app/state';
import type { GameEntry } from '../src/bridge/types';
import {
  AION,
  SESSION,
  SETTINGS,
  answer,
  apiFailure,
  envelope,
  installFakeBridge,
  reject,
  settle,
  standardHandlers,
  type FakeBridge,
  type Handler,
} from './support/fakeBridge';

let bridge: FakeBridge;
afterEach(() => bridge?.uninstall());

function setup(overrides: Record<string, Handler> = {}, state: Partial<LauncherState> = {}) {
  bridge = installFakeBridge(standardHandlers(overrides));
  const store = createMemoryStore({ ...initialLauncherState(), ...state });
  return { store, flows: createFlows(store) };
}

const signedInState = (changes: Partial<LauncherState> = {}): Partial<LauncherState> => ({
  settings: { ...SETTINGS },
  games: [AION],
  user: { username: 'pilot' },
  bootstrapData: { user: {} },
  gameLinkStatus: { linked: true },
  authState: 'bootstrap_loaded',
  ...changes,
});

describe('start-up', () => {
  it('loads settings, games and the session hint in order', async () => {
    const { store, flows } = setup();
    await flows.loadLauncherState();
    expect(bridge.commands()).toEqual(['get_launcher_settings', 'list_games', 'session_get_status', 'session_restore']);
    const state = store.get();
    expect(state.settings).toEqual(SETTINGS);
    expect(state.mode).toBe('player');
    expect(state.games).toEqual([AION]);
    expect(state.selectedGameId).toBe('aion35');
    expect(state.launchModeId).toBe('officialRootLauncher');
    // The restore warning replaces the last-login hint.
    expect(state.sessionHint).toBe(SESSION.warning);
  });

  it('waits for each step before sending the next', async () => {
    const { store, flows } = setup();
    const held = bridge.hold('get_launcher_settings');
    const run = flows.loadLauncherState();
    const call = await held;
    await settle();
    expect(bridge.commands()).toEqual(['get_launcher_settings']);
    expect(store.get().settings).toBeNull();
    call.answer({ ...SETTINGS, mode: 'dev' });
    await run;
    expect(store.get().mode).toBe('dev');
    expect(bridge.commands()).toHaveLength(4);
  });

  it.each([
    ['last-login hint without warning', { ...SESSION, warning: null }, 'Последний вход: pilot@orvane.test'],
    ['restored session', { ...SESSION, restored: true }, 'Сессия восстановлена'],
    ['empty warning keeps the hint', { ...SESSION, warning: '' }, 'Последний вход: pilot@orvane.test'],
  ])('session hint: %s', async (_name, restore, hint) => {
    const { store, flows } = setup({ session_restore: answer(restore) });
    await flows.loadLauncherState();
    expect(store.get().sessionHint).toBe(hint);
  });

  it('shows why the settings could not be loaded and stops', async () => {
    const { store, flows } = setup({ get_launcher_settings: reject('poisoned lock: another task failed inside') });
    await flows.loadLauncherState();
    expect(bridge.commands()).toEqual(['get_launcher_settings']);
    expect(store.get().settings).toBeNull();
    expect(store.get().startupError).toBe('poisoned lock: another task failed inside');
  });

  it('a rejected game list leaves no games, keeps its reason and still runs the session steps', async () => {
    const reason = 'expected `,` or `}` at line 3 column 3';
    const { store, flows } = setup({ list_games: reject(reason) });
    await flows.loadLauncherState();
    expect(bridge.commands()).toEqual(['get_launcher_settings', 'list_games', 'session_get_status', 'session_restore']);
    const state = store.get();
    expect(state.games).toEqual([]);
    expect(state.gamesError).toBe(reason);
    expect(state.selectedGameId).toBe('aion35');
    expect(state.launchModeId).toBe('officialRootLauncher');
    expect(state.sessionHint).toBe(SESSION.warning);
    expect(state.errorMessage).toBe('');
  });

  it('a game list that is read keeps no reason', async () => {
    const { store, flows } = setup({ list_games: answer([]) });
    await flows.loadLauncherState();
    expect(store.get().gamesError).toBe('');
  });

  it.each([
    ['no games keeps the initial ids', [], 'aion35', 'officialRootLauncher'],
    [
      'unknown active game selects the first',
      [{ id: 'first', clientLaunchModes: [{ id: 'm1' }] }, { id: 'second' }],
      'first',
      'm1',
    ],
    ['active game is chosen', [{ id: 'other' }, AION], 'aion35', 'officialRootLauncher'],
    ['game files that are not objects are left out', [null, 5, ['x'], { id: 'real' }], 'real', 'officialRootLauncher'],
  ])('game choice: %s', async (_name, games, gameId, modeId) => {
    const { store, flows } = setup({
      list_games: answer(games),
      get_launcher_settings: answer({ ...SETTINGS, activeGameId: 'aion35' }),
    });
    await flows.loadLauncherState();
    expect(store.get().selectedGameId).toBe(gameId);
    expect(store.get().launchModeId).toBe(modeId);
  });
});

describe('defaultLaunchModeId', () => {
  it.each([
    [
      'first non-blocked primary',
      [{ id: 'a' }, { id: 'b', primary: true, blocked: true }, { id: 'c', primary: true }],
      'c',
    ],
    [
      'every primary blocked gives the first mode',
      [
        { id: 'a', blocked: true },
        { id: 'b', primary: true, blocked: true },
      ],
      'a',
    ],
    ['primary must be exactly true', [{ id: 'a' }, { id: 'b', primary: 'yes' }], 'a'],
    ['no modes', [], 'officialRootLauncher'],
    ['modes not a list', undefined, 'officialRootLauncher'],
  ])('%s', (_name, modes, expected) => {
    expect(defaultLaunchModeId({ id: 'g', clientLaunchModes: modes } as GameEntry)).toBe(expected);
  });
});

describe('signIn', () => {
  const started = { settings: { ...SETTINGS }, games: [AION as GameEntry] };

  it('signs in, stores the hint and loads the account', async () => {
    const { store, flows } = setup({}, started);
    await flows.signIn('pilot@orvane.test', 'hunter2', true, '');
    expect(bridge.calls).toEqual([
      {
        command: 'orvane_login',
        args: { emailOrUsername: 'pilot@orvane.test', password: 'hunter2', rememberMe: true, twoFactorCode: '' },
      },
      { command: 'session_store_secure', args: { rememberMe: true, loginHint: 'pilot@orvane.test' } },
      { command: 'orvane_get_me', args: {} },
      { command: 'orvane_get_bootstrap', args: {} },
      { command: 'orvane_get_game_link_status', args: {} },
      { command: 'write_launcher_log', args: { message: 'Вход в Orvane выполнен' } },
    ]);
    const state = store.get();
    expect(state.authState).toBe('bootstrap_loaded');
    expect(state.user).toEqual({ username: 'pilot', role: 'user' });
    expect(state.bootstrapData).toEqual({ user: { username: 'pilot' }, status: { serverStatus: 'ONLINE' } });
    expect(state.gameLinkStatus).toEqual({ linked: false });
    expect(state.errorMessage).toBe('');
    // The password went out once, in the login call, and is kept nowhere.
    expect(JSON.stringify(bridge.calls.slice(1))).not.toContain('hunter2');
    expect(JSON.stringify(state)).not.toContain('hunter2');
  });

  it('is authenticating while the login call is out', async () => {
    const { store, flows } = setup({}, { ...started, errorMessage: 'old' });
    const held = bridge.hold('orvane_login');
    const run = flows.signIn('a', 'b', true, '');
    const call = await held;
    expect(store.get().authState).toBe('authenticating');
    expect(store.get().errorMessage).toBe('');
    call.answer(envelope({ user: {} }));
    await run;
    expect(store.get().authState).toBe('bootstrap_loaded');
  });

  it('asks for the two-factor code and hides it again on a later refusal', async () => {
    const { store, flows } = setup(
      { orvane_login: answer(apiFailure('Введите код', { twoFactorRequired: true })) },
      started,
    );
    await flows.signIn('a', 'b', true, '');
    expect(store.get()).toMatchObject({ authState: 'api_error', errorMessage: 'Введите код', twoFactorRequired: true });
    expect(bridge.commands()).toEqual(['orvane_login']);

    bridge.on('orvane_login', answer(apiFailure('Неверный код')));
    await flows.signIn('a', 'b', true, '123456');
    expect(bridge.calls[1].args.twoFactorCode).toBe('123456');
    expect(store.get()).toMatchObject({
      authState: 'api_error',
      errorMessage: 'Неверный код',
      twoFactorRequired: false,
    });
  });

  it('sends the hint with rememberMe false when the box is unticked', async () => {
    const { flows } = setup({}, started);
    await flows.signIn('pilot', 'pw', false, '');
    expect(bridge.calls[1]).toEqual({
      command: 'session_store_secure',
      args: { rememberMe: false, loginHint: 'pilot' },
    });
  });

  it('keeps nobody signed in when the user request fails', async () => {
    const { store, flows } = setup({ orvane_get_me: answer(apiFailure('expired')) }, started);
    await flows.signIn('pilot', 'pw', true, '');
    expect(store.get().user).toBeNull();
    expect(store.get().authState).toBe('bootstrap_loaded');
    expect(store.get().errorMessage).toBe('');
    // The service took the sign-in all the same.
    expect(store.get().signInAccepted).toBe(true);
    expect(bridge.commands().at(-1)).toBe('write_launcher_log');
  });

  it.each<[string, Record<string, Handler>, boolean, boolean]>([
    ['accepted', {}, false, true],
    ['refused', { orvane_login: answer(apiFailure('Неверный логин или пароль')) }, false, false],
    ['refused after an accepted one', { orvane_login: answer(apiFailure('Неверный код')) }, true, false],
  ])('marks whether the service accepted the sign-in: %s', async (_name, overrides, before, after) => {
    const { store, flows } = setup(overrides, { ...started, signInAccepted: before });
    await flows.signIn('pilot', 'pw', true, '');
    expect(store.get().signInAccepted).toBe(after);
  });

  it('goes offline when the bootstrap cannot be loaded', async () => {
    const { store, flows } = setup(
      {
        orvane_get_bootstrap: answer({
          ok: false,
          error: { kind: 'Unreachable', message: 'API unreachable', details: 'x' },
        }),
      },
      started,
    );
    await flows.signIn('pilot', 'pw', true, '');
    expect(store.get()).toMatchObject({ authState: 'offline', errorMessage: 'API unreachable', bootstrapData: null });
    expect(store.get().user).not.toBeNull();
  });

  it('reports a rejected login command as a network failure', async () => {
    const { store, flows } = setup({ orvane_login: reject('invalid args') }, started);
    await flows.signIn('pilot', 'pw', true, '');
    expect(store.get()).toMatchObject({ authState: 'api_error', errorMessage: 'Command execution failed' });
  });

  it('stops after the login when the hint cannot be stored', async () => {
    const { store, flows } = setup({ session_store_secure: reject('disk full') }, started);
    await expect(flows.signIn('pilot', 'pw', true, '')).rejects.toBe('disk full');
    expect(store.get().authState).toBe('authenticated');
    expect(store.get().user).toBeNull();
    expect(bridge.commands()).toEqual(['orvane_login', 'session_store_secure']);
  });
});

describe('retryService', () => {
  // The login view's offline box: the service refused what followed an accepted sign-in.
  const offline: Partial<LauncherState> = {
    settings: { ...SETTINGS },
    games: [AION],
    authState: 'offline',
    signInAccepted: true,
    errorMessage: 'Orvane API unreachable',
  };
  const down = (message: string) => answer({ ok: false, error: { kind: 'NetworkError', message } });
  const ME = { username: 'pilot', role: 'user' };
  const BOOTSTRAP = { user: { username: 'pilot' }, status: { serverStatus: 'ONLINE' } };

  it.each<[string, Record<string, Handler>, Partial<LauncherState>, string[], Partial<LauncherState>]>([
    [
      'the service back: the player is in',
      {},
      offline,
      ['orvane_get_me', 'orvane_get_bootstrap', 'orvane_get_game_link_status'],
      {
        user: ME,
        authState: 'bootstrap_loaded',
        errorMessage: '',
        bootstrapData: BOOTSTRAP,
        gameLinkStatus: { linked: false },
      },
    ],
    [
      'the user still refused: the box stays with its text',
      { orvane_get_me: down('still unreachable') },
      offline,
      ['orvane_get_me'],
      { user: null, authState: 'offline', errorMessage: 'still unreachable', bootstrapData: null },
    ],
    [
      'the user back but not the bootstrap: in, offline',
      { orvane_get_bootstrap: down('bootstrap unreachable') },
      offline,
      ['orvane_get_me', 'orvane_get_bootstrap', 'orvane_get_game_link_status'],
      { user: ME, authState: 'offline', errorMessage: 'bootstrap unreachable', bootstrapData: null },
    ],
    [
      'signed out while a launch was failing: the bootstrap alone',
      {},
      { ...offline, signInAccepted: false },
      ['orvane_get_bootstrap'],
      { user: null, authState: 'bootstrap_loaded', errorMessage: '', bootstrapData: BOOTSTRAP },
    ],
    [
      'signed out, the service still down',
      { orvane_get_bootstrap: down('still unreachable') },
      { ...offline, signInAccepted: false },
      ['orvane_get_bootstrap'],
      { user: null, authState: 'offline', errorMessage: 'still unreachable' },
    ],
  ])('%s', async (_name, overrides, state, commands, outcome) => {
    const { store, flows } = setup(overrides, state);
    await flows.retryService();
    expect(bridge.commands()).toEqual(commands);
    expect(store.get()).toMatchObject(outcome);
  });

  it('clears the old text while it tries', async () => {
    const { store, flows } = setup({}, offline);
    const held = bridge.hold('orvane_get_me');
    const run = flows.retryService();
    const call = await held;
    expect(store.get()).toMatchObject({ errorMessage: '', authState: 'offline' });
    call.answer(envelope({ user: ME }));
    await run;
    expect(store.get().user).toEqual(ME);
  });
});

describe('signOut', () => {
  it.each(['player', 'dev'])('clears the account in mode %s', async (mode) => {
    const { store, flows } = setup({}, signedInState({ mode, errorMessage: 'old', signInAccepted: true }));
    await flows.signOut();
    expect(bridge.calls).toEqual([
      { command: 'orvane_logout', args: {} },
      { command: 'session_clear', args: {} },
      { command: 'write_launcher_log', args: { message: 'Выход из Orvane выполнен' } },
    ]);
    expect(store.get()).toMatchObject({
      mode,
      user: null,
      bootstrapData: null,
      gameLinkStatus: null,
      authState: 'unauthenticated',
      signInAccepted: false,
      sessionHint: 'Выполните вход',
      errorMessage: '',
    });
  });

  it('only clears the message when nobody is signed in', async () => {
    const { store, flows } = setup({}, { mode: 'dev', errorMessage: 'old', sessionHint: 'h' });
    await flows.signOut();
    expect(bridge.calls).toEqual([]);
    expect(store.get()).toMatchObject({ errorMessage: '', sessionHint: 'h' });
  });

  it('ignores a failed logout request', async () => {
    const { store, flows } = setup({ orvane_logout: answer(apiFailure('gone')) }, signedInState());
    await flows.signOut();
    expect(store.get().user).toBeNull();
  });
});

describe('mode flows', () => {
  it('continues in dev mode', async () => {
    const { store, flows } = setup(
      {},
      { settings: { ...SETTINGS }, errorMessage: 'x', authState: 'offline', signInAccepted: true },
    );
    await flows.continueInDevMode();
    expect(bridge.calls).toEqual([
      { command: 'set_launcher_mode', args: { mode: 'dev' } },
      { command: 'update_launcher_settings', args: { partialSettings: { mode: 'dev' } } },
      {
        command: 'write_launcher_log',
        args: { message: 'Продолжение в Dev Mode: локальная Aion-сессия, аккаунт Orvane не обязателен.' },
      },
    ]);
    expect(store.get()).toMatchObject({
      mode: 'dev',
      errorMessage: '',
      authState: 'unauthenticated',
      signInAccepted: false,
    });
    expect(store.get().settings?.mode).toBe('dev');
  });

  it('stays on the login view when dev mode is refused', async () => {
    const { store, flows } = setup(
      { set_launcher_mode: reject('Переключение в Dev Mode запрещено в production окружении') },
      { settings: { ...SETTINGS, environment: 'production' } },
    );
    await expect(flows.continueInDevMode()).rejects.toBe('Переключение в Dev Mode запрещено в production окружении');
    expect(store.get().mode).toBe('player');
    expect(bridge.commands()).toEqual(['set_launcher_mode']);
  });

  it.each([
    ['player to dev', 'player', 'dev'],
    ['dev to player', 'dev', 'player'],
  ])('toggles %s', async (_name, from, to) => {
    const { store, flows } = setup({}, { mode: from, settings: { ...SETTINGS, mode: from }, errorMessage: 'old' });
    await flows.toggleMode();
    expect(bridge.calls).toEqual([
      { command: 'set_launcher_mode', args: { mode: to } },
      { command: 'update_launcher_settings', args: { partialSettings: { mode: to } } },
    ]);
    expect(store.get().mode).toBe(to);
    expect(store.get().settings?.mode).toBe(to);
    // Leaving dev mode signed out clears the message for the login view.
    expect(store.get().errorMessage).toBe(to === 'player' ? '' : 'old');
  });

  it('keeps the message when a signed-in user switches to player', async () => {
    const { store, flows } = setup({}, signedInState({ mode: 'dev', errorMessage: 'old' }));
    await flows.toggleMode();
    expect(store.get().errorMessage).toBe('old');
  });

  it('does not touch the settings without settings, and stops on a refusal', async () => {
    const first = setup({}, { mode: 'player', settings: null });
    await first.flows.toggleMode();
    expect(bridge.commands()).toEqual(['set_launcher_mode']);
    bridge.uninstall();

    const second = setup({ set_launcher_mode: reject('refused') }, { mode: 'player', settings: { ...SETTINGS } });
    await expect(second.flows.toggleMode()).rejects.toBe('refused');
    expect(second.store.get().mode).toBe('player');
  });
});

describe('settings flows', () => {
  it('edits locally and saves the whole record', async () => {
    const { store, flows } = setup(
      { update_launcher_settings: (args) => answer({ ...(args.partialSettings as object), activeGameId: 'aion35' }) },
      { settings: { ...SETTINGS }, launchModeId: 'custom', selectedGameId: 'other' },
    );
    flows.editSetting('theme', 'neon-light');
    flows.editSetting('mode', 'dev');
    expect(bridge.calls).toEqual([]);
    expect(store.get().mode).toBe('player');
    await flows.saveSettings();
    expect(bridge.calls).toEqual([
      {
        command: 'update_launcher_settings',
        args: { partialSettings: { ...SETTINGS, theme: 'neon-light', mode: 'dev' } },
      },
    ]);
    expect(store.get()).toMatchObject({ mode: 'dev', selectedGameId: 'aion35', launchModeId: 'custom' });
  });

  it('keeps the edits when the save is refused', async () => {
    const { store, flows } = setup(
      { update_launcher_settings: reject('Invalid apiBaseUrl') },
      { settings: { ...SETTINGS } },
    );
    flows.editSetting('apiBaseUrl', 'not a url');
    await expect(flows.saveSettings()).rejects.toBe('Invalid apiBaseUrl');
    expect(store.get().settings?.apiBaseUrl).toBe('not a url');
  });

  it('does nothing without settings', async () => {
    const { store, flows } = setup();
    flows.editSetting('theme', 'x');
    await flows.saveSettings();
    expect(store.get().settings).toBeNull();
    expect(bridge.calls).toEqual([]);
  });

  it('resets to what the back end answers', async () => {
    const { store, flows } = setup(
      { reset_launcher_settings: answer({ ...SETTINGS, mode: 'player', activeGameId: 'coming-soon-1' }) },
      { settings: { ...SETTINGS, theme: 'edited' }, mode: 'dev' },
    );
    await flows.resetSettings();
    expect(bridge.commands()).toEqual(['reset_launcher_settings']);
    expect(store.get()).toMatchObject({ mode: 'player', selectedGameId: 'coming-soon-1' });
    expect(store.get().settings?.theme).toBe('neon-dark');
  });
});

describe('tool flows', () => {
  const withGame = { settings: { ...SETTINGS, mode: 'dev' }, mode: 'dev', games: [AION as GameEntry] };

  it.each([
    [
      'only successful captures count',
      [{ ok: true }, { ok: false, error: {} }, { ok: true }, 'x'],
      'Снято 2 endpoint-сэмплов в contract-samples',
      'Снято 2 API contract-сэмплов',
    ],
    [
      'data that is not a list reads as 0',
      { ok: true },
      'Снято 0 endpoint-сэмплов в contract-samples',
      'Снято 0 API contract-сэмплов',
    ],
  ])('captureContracts: %s', async (_name, data, summary, logLine) => {
    const { store, flows } = setup({ orvane_capture_all_contracts: answer({ ok: true, data }) }, withGame);
    await flows.captureContracts();
    expect(store.get().captureResult).toBe(summary);
    expect(bridge.calls.at(-1)).toEqual({ command: 'write_launcher_log', args: { message: logLine } });
  });

  it('captureContracts shows a refusal and logs nothing', async () => {
    const { store, flows } = setup({
      orvane_capture_all_contracts: reject('orvane_capture_all_contracts доступно только в Dev/Admin Mode'),
    });
    await flows.captureContracts();
    expect(store.get().captureResult).toBe('Command execution failed');
    expect(bridge.commands()).toEqual(['orvane_capture_all_contracts']);
  });

  it.each([
    ['refused by the dev gate', reject('gate'), 'Command execution failed'],
    ['success without data', answer({ ok: true }), 'Ошибка API smoke test'],
    ['service failure', answer(apiFailure('down')), 'down'],
  ])('runApiSmokeTest: %s', async (_name, reply, message) => {
    const { store, flows } = setup({ orvane_api_smoke_test: reply });
    await flows.runApiSmokeTest();
    expect(store.get().errorMessage).toBe(message);
    expect(store.get().smokeResult).toBeNull();
  });

  it('runApiSmokeTest stores the report and logs the count', async () => {
    const report = {
      apiBaseUrl: 'https://a',
      checks: [
        { name: 'a', status: 'ok' },
        { name: 'b', status: 'ok' },
      ],
    };
    const { store, flows } = setup({ orvane_api_smoke_test: answer({ ok: true, data: report }) });
    await flows.runApiSmokeTest();
    expect(store.get().smokeResult).toEqual(report);
    expect(bridge.calls.at(-1)?.args).toEqual({ message: 'API smoke test finished: 2 checks' });
  });

  it('runAction logs the answer and refreshes the status', async () => {
    const status = { checks: [{ key: 'clientRoot', ok: true, message: '' }] };
    const { store, flows } = setup(
      { run_game_action: answer('Local DB start requested'), check_game_status: answer(status) },
      withGame,
    );
    await flows.runAction('startDatabase');
    expect(bridge.calls).toEqual([
      { command: 'run_game_action', args: { gameId: 'aion35', actionId: 'startDatabase' } },
      { command: 'write_launcher_log', args: { message: 'Local DB start requested' } },
      { command: 'check_game_status', args: { gameId: 'aion35' } },
      { command: 'write_launcher_log', args: { message: 'Проверка статуса завершена для aion35' } },
    ]);
    expect(store.get().gameStatus).toEqual(status);
  });

  it('runAction stops silently on a refused action', async () => {
    const { flows } = setup({ run_game_action: reject('Unknown action') }, withGame);
    await expect(flows.runAction('stopJava')).rejects.toBe('Unknown action');
    expect(bridge.commands()).toEqual(['run_game_action']);
  });

  it('game flows do nothing without a selected game', async () => {
    const { flows } = setup({}, { games: [] });
    await flows.refreshStatus();
    await flows.runAction('startDatabase');
    await flows.readLogs();
    await flows.runDiagnostics();
    expect(bridge.calls).toEqual([]);
  });

  it('the small tools store what they get', async () => {
    const { store, flows } = setup(
      {
        read_game_logs: answer(['==== a ====', 'x']),
        run_game_diagnostics: answer('report'),
        api_health_check: answer('API status: 200 OK'),
        export_support_bundle: answer('/r/support-bundles/1'),
        get_launcher_resolved_paths: answer({ launcher_root: '/r' }),
      },
      withGame,
    );
    await flows.readLogs();
    await flows.runDiagnostics();
    await flows.runApiHealth();
    await flows.exportBundle();
    await flows.refreshLauncherPaths();
    expect(bridge.calls.slice(0, 3).map((call) => call.args)).toEqual([
      { gameId: 'aion35', lines: 100 },
      { gameId: 'aion35' },
      {},
    ]);
    expect(bridge.calls[3]).toEqual({ command: 'export_support_bundle', args: { includeAionLogs: true } });
    expect(bridge.calls[4]).toEqual({
      command: 'write_launcher_log',
      args: { message: 'Support bundle exported to /r/support-bundles/1' },
    });
    expect(store.get()).toMatchObject({
      logLines: ['==== a ====', 'x'],
      diagnosticsText: 'report',
      apiHealthText: 'API status: 200 OK',
      supportBundlePath: '/r/support-bundles/1',
      launcherPaths: { launcher_root: '/r' },
    });
  });

  it.each([
    ['create', undefined, 'orvane_create_game_link_code', {}],
    ['confirm', 'AB12', 'orvane_confirm_game_link_code', { code: 'AB12' }],
    ['confirm', undefined, 'orvane_confirm_game_link_code', { code: '' }],
    ['unlink', undefined, 'orvane_unlink_game_account', {}],
  ])('changeGameLink %s reloads the link status', async (kind, code, command, args) => {
    const { store, flows } = setup({ [command]: answer(envelope({})) }, { errorMessage: 'kept' });
    await flows.changeGameLink(kind, code);
    expect(bridge.calls).toEqual([
      { command, args },
      { command: 'orvane_get_game_link_status', args: {} },
    ]);
    expect(store.get()).toMatchObject({ gameLinkStatus: { linked: false }, errorMessage: 'kept' });
  });

  it('changeGameLink shows a refusal', async () => {
    const { store, flows } = setup({ orvane_create_game_link_code: answer(apiFailure('Слишком часто')) });
    await flows.changeGameLink('create');
    expect(store.get().errorMessage).toBe('Слишком часто');
    expect(bridge.commands()).toEqual(['orvane_create_game_link_code']);
  });
});

describe('automatic status check', () => {
  it('runs once per dev period and ignores a rejection', async () => {
    const { store, flows } = setup(
      { check_game_status: answer({ checks: [{ key: 'a', ok: true }] }) },
      {
        mode: 'dev',
        games: [AION, { id: 'second' }],
      },
    );
    flows.autoCheckStatus();
    flows.autoCheckStatus();
    await settle();
    expect(bridge.commands()).toEqual(['check_game_status']);
    expect(store.get().gameStatus).toEqual({ checks: [{ key: 'a', ok: true }] });

    store.patch({ selectedGameId: 'second' });
    flows.autoCheckStatus();
    expect(bridge.commands()).toHaveLength(1);

    store.patch({ mode: 'player' });
    flows.autoCheckStatus();
    expect(store.get().autoCheckDone).toBe(false);

    bridge.on('check_game_status', reject('probe failed'));
    store.patch({ mode: 'dev' });
    flows.autoCheckStatus();
    await settle();
    expect(bridge.calls.at(-1)).toEqual({ command: 'check_game_status', args: { gameId: 'second' } });
    expect(store.get().gameStatus).toEqual({ checks: [{ key: 'a', ok: true }] });
  });
});
