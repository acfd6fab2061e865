import {
  apiHealthCheck,
  checkGameStatus,
  clearLauncherLog as clearLauncherLogCommand,
  exportSupportBundle,
  fixGameClientConfig,
  getLauncherResolvedPaths,
  getLauncherSettings,
  listGames,
  openProjectPath as openProjectPathCommand,
  openUrl,
  platformApi,
  readGameLogs,
  resetLauncherSettings,
  runGameAction,
  runGameDiagnostics,
  sessionClear,
  sessionGetStatus,
  sessionRestore,
  sessionStoreSecure,
  setLauncherMode,
  updateLauncherSettings,
  writeLauncherLog,
} from '../bridge/api';
import { isObject } from '../bridge/json';
import type { GameEntry, LauncherConfig, LauncherConfigKey } from '../bridge/types';
import { launchModesOf } from '../models/games';
import { DEV_MODE, PLAYER_MODE } from '../models/mode';
import { websiteUrl } from '../models/site';
import { createPipelines } from './pipelines';
import { isDevMode, isSignedIn, selectedGameOf, type StateStore } from './state';

/**
 * Starts a flow from a click or an effect. A command that the back end rejects ends the flow at
 * that call, with what it set before, and shows nothing. That is how these end: mode switches,
 * settings save and reset, status refresh, local-server actions, logs, diagnostics, resolved
 * paths, API health, support bundle, the automatic status check, and the commands sent and
 * forgotten (open the site or a document, clear the launcher log, fix config.ini); likewise the
 * session and log-line steps of sign-in and sign-out, and the session steps of start-up.
 *
 * These show their text instead, so a refusal does not end up here:
 * - the web-service flows (sign-in and its retry, logout, game link, smoke test, contract
 *   capture): a failure arrives as a result, never a rejection, and its message is shown;
 * - the launch pipelines: a rejected check or start goes to the error box (their `step`), only a
 *   log line that cannot be written after the start ends silently;
 * - start-up: a rejected settings read replaces the loading spinner with its text, and a rejected
 *   game list is shown where the games would be.
 */
export function fire(flow: Promise<unknown>): void {
  flow.catch(() => undefined);
}

function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export function defaultLaunchModeId(game: GameEntry): string {
  const modes = launchModesOf(game);
  const primary = modes.find((mode) => mode.primary === true && !mode.blocked);
  return primary?.id ?? modes[0]?.id ?? 'officialRootLauncher';
}

/** The launch mode a game card starts: its first primary mode, blocked or not. */
export function cardLaunchModeId(game: GameEntry): string {
  const primary = launchModesOf(game).find((mode) => mode.primary === true);
  return primary?.id ?? 'officialRootLauncher';
}

export type Flows = ReturnType<typeof createFlows>;

export function createFlows(store: StateStore) {
  const state = () => store.get();
  const set = store.patch;
  const selectedGameId = () => selectedGameOf(state())?.id ?? null;

  async function writeLog(text: string): Promise<void> {
    await writeLauncherLog(text);
  }

  async function loadLauncherState(): Promise<void> {
    let settings: LauncherConfig;
    try {
      settings = await getLauncherSettings();
    } catch (reason) {
      // Without settings no view can work; say why instead of spinning for ever.
      set({ startupError: errorText(reason) });
      return;
    }
    set({ settings, mode: settings.mode });

    let games: GameEntry[] = [];
    try {
      const delivered = await listGames();
      // Game files are passed on unchecked; a file whose JSON is not an object describes no game.
      games = Array.isArray(delivered) ? delivered.filter(isObject) : [];
    } catch (reason) {
      // A game file that does not parse (operators edit them by hand) leaves no games; where they
      // would be, the page says why, and the session steps still run.
      set({ gamesError: errorText(reason) });
    }
    set({ games });
    if (games.length > 0) {
      const chosen = games.find((game) => game.id === settings.activeGameId) ?? games[0];
      set({ selectedGameId: chosen.id, launchModeId: defaultLaunchModeId(chosen) });
    }

    const status = await sessionGetStatus();
    if (typeof status?.lastLoginHint === 'string' && status.lastLoginHint !== '') {
      set({ sessionHint: `Последний вход: ${status.lastLoginHint}` });
    }

    const restore = await sessionRestore();
    if (restore?.restored === true) {
      set({ sessionHint: 'Сессия восстановлена' });
    } else if (typeof restore?.warning === 'string' && restore.warning !== '') {
      set({ sessionHint: restore.warning });
    }
  }

  /** Runs once each time dev mode with a selected game begins. */
  function autoCheckStatus(): void {
    const current = state();
    const gameId = selectedGameId();
    if (!isDevMode(current) || gameId === null) {
      if (current.autoCheckDone) set({ autoCheckDone: false });
      return;
    }
    if (current.autoCheckDone) return;
    set({ autoCheckDone: true });
    fire(checkGameStatus(gameId).then((gameStatus) => set({ gameStatus })));
  }

  async function signIn(login: string, password: string, remember: boolean, code: string): Promise<void> {
    set({ errorMessage: '', authState: 'authenticating', signInAccepted: false });
    const result = await platformApi.login(login, password, remember, code);
    if (!result.ok) {
      set({
        errorMessage: result.error.message,
        twoFactorRequired: result.error.twoFactorRequired,
        authState: 'api_error',
      });
      return;
    }
    set({ authState: 'authenticated', twoFactorRequired: false, signInAccepted: true });
    // Only the login name is remembered; the password goes nowhere but the login request.
    await sessionStoreSecure(remember, login);

    const me = await platformApi.getMe();
    if (me.ok) set({ user: me.data ?? {} });
    await loadBootstrap();
    await loadGameLinkStatus();
    await writeLog('Вход в Orvane выполнен');
  }

  async function loadBootstrap(): Promise<void> {
    set({ authState: 'bootstrap_loading' });
    const bootstrap = await platformApi.getLauncherBootstrap();
    if (bootstrap.ok) {
      set({ bootstrapData: bootstrap.data ?? null, authState: 'bootstrap_loaded', errorMessage: '' });
    } else {
      set({ authState: 'offline', errorMessage: bootstrap.error.message });
    }
  }

  async function loadGameLinkStatus(): Promise<void> {
    const status = await platformApi.getGameLinkStatus();
    if (status.ok) set({ gameLinkStatus: status.data ?? null });
  }

  /**
   * The offline box's "Повторить": the sign-in's service steps again, as player mode allows them
   * (the health check is a dev tool). After an accepted sign-in without a user, the user comes
   * first and its failure keeps the box; then the bootstrap data.
   */
  async function retryService(): Promise<void> {
    set({ errorMessage: '' });
    const fetchUser = state().signInAccepted && !isSignedIn(state());
    if (fetchUser) {
      const me = await platformApi.getMe();
      if (!me.ok) {
        set({ errorMessage: me.error.message });
        return;
      }
      set({ user: me.data ?? {} });
    }
    await loadBootstrap();
    if (fetchUser) await loadGameLinkStatus();
  }

  async function signOut(): Promise<void> {
    if (isSignedIn(state())) {
      await platformApi.logout();
      await sessionClear();
      set({
        user: null,
        bootstrapData: null,
        gameLinkStatus: null,
        authState: 'unauthenticated',
        signInAccepted: false,
        sessionHint: 'Выполните вход',
      });
      await writeLog('Выход из Orvane выполнен');
    }
    set({ errorMessage: '' });
  }

  async function continueInDevMode(): Promise<void> {
    set({ errorMessage: '', authState: 'unauthenticated', signInAccepted: false });
    await setLauncherMode(DEV_MODE);
    set({ mode: DEV_MODE });
    set({ settings: await updateLauncherSettings({ mode: DEV_MODE }) });
    await writeLog('Продолжение в Dev Mode: локальная Aion-сессия, аккаунт Orvane не обязателен.');
  }

  async function toggleMode(): Promise<void> {
    const target = isDevMode(state()) ? PLAYER_MODE : DEV_MODE;
    await setLauncherMode(target);
    set({ mode: target });
    if (state().settings) set({ settings: await updateLauncherSettings({ mode: target }) });
    if (target === PLAYER_MODE && !isSignedIn(state())) set({ errorMessage: '' });
  }

  async function changeGameLink(kind: string, code?: string): Promise<void> {
    const result =
      kind === 'create'
        ? await platformApi.createGameLinkCode()
        : kind === 'confirm'
          ? await platformApi.confirmGameLinkCode(code ?? '')
          : await platformApi.unlinkGameAccount();
    if (!result.ok) {
      set({ errorMessage: result.error.message });
      return;
    }
    await loadGameLinkStatus();
  }

  function editSetting(key: LauncherConfigKey, text: string): void {
    const settings = state().settings;
    if (settings) set({ settings: { ...settings, [key]: text } });
  }

  async function saveSettings(): Promise<void> {
    const settings = state().settings;
    if (!settings) return;
    const saved = await updateLauncherSettings({ ...settings });
    set({ settings: saved, mode: saved.mode, selectedGameId: saved.activeGameId });
  }

  async function resetSettings(): Promise<void> {
    const settings = await resetLauncherSettings();
    set({ settings, mode: settings.mode, selectedGameId: settings.activeGameId });
  }

  async function refreshStatus(): Promise<void> {
    const gameId = selectedGameId();
    if (gameId === null) return;
    const gameStatus = await checkGameStatus(gameId);
    set({ gameStatus });
    await writeLog(`Проверка статуса завершена для ${gameId}`);
  }

  async function runAction(actionId: string): Promise<void> {
    const gameId = selectedGameId();
    if (gameId === null) return;
    const text = await runGameAction(gameId, actionId);
    await writeLog(String(text));
    await refreshStatus();
  }

  async function readLogs(): Promise<void> {
    const gameId = selectedGameId();
    if (gameId === null) return;
    const lines = await readGameLogs(gameId, 100);
    set({ logLines: Array.isArray(lines) ? lines : [] });
  }

  async function runDiagnostics(): Promise<void> {
    const gameId = selectedGameId();
    if (gameId === null) return;
    set({ diagnosticsText: await runGameDiagnostics(gameId) });
  }

  async function refreshLauncherPaths(): Promise<void> {
    set({ launcherPaths: await getLauncherResolvedPaths() });
  }

  async function runApiHealth(): Promise<void> {
    set({ apiHealthText: await apiHealthCheck() });
  }

  async function runApiSmokeTest(): Promise<void> {
    const result = await platformApi.smokeTest();
    if (!result.ok || !result.data) {
      const message = result.ok ? '' : result.error.message;
      set({ errorMessage: message || 'Ошибка API smoke test' });
      return;
    }
    const report = result.data;
    set({ smokeResult: report });
    const count = Array.isArray(report.checks) ? report.checks.length : 0;
    await writeLog(`API smoke test finished: ${count} checks`);
  }

  async function captureContracts(): Promise<void> {
    const result = await platformApi.captureAllContracts();
    if (!result.ok) {
      set({ captureResult: result.error.message });
      return;
    }
    // Failed captures wrote no sample file, so only the successful ones are counted.
    const captured = Array.isArray(result.data)
      ? result.data.filter((item) => isObject(item) && item.ok === true).length
      : 0;
    set({ captureResult: `Снято ${captured} endpoint-сэмплов в contract-samples` });
    await writeLog(`Снято ${captured} API contract-сэмплов`);
  }

  async function exportBundle(): Promise<void> {
    const path = await exportSupportBundle(true);
    set({ supportBundlePath: path });
    await writeLog(`Support bundle exported to ${path}`);
  }

  function openWebsite(): void {
    fire(openUrl(websiteUrl(state().settings?.apiBaseUrl)));
  }

  function openProjectPath(pathKey: string): void {
    fire(openProjectPathCommand(pathKey));
  }

  function clearLauncherLog(): void {
    fire(clearLauncherLogCommand());
  }

  function fixClientConfig(gameId: string): void {
    fire(fixGameClientConfig(gameId));
  }

  const { playerLaunch, devLaunch, launching } = createPipelines(store, writeLog);

  /** A game card's "Играть": selects the card's game and starts it with its primary launch mode. */
  async function playGame(gameId: string): Promise<void> {
    // Ignored whole while a launch runs: not even the selection changes.
    if (launching()) return;
    const game = state().games.find((entry) => entry.id === gameId);
    set({ selectedGameId: gameId });
    if (!game) return;
    const modeId = cardLaunchModeId(game);
    await (isDevMode(state()) ? devLaunch(modeId, gameId) : playerLaunch(modeId, gameId));
  }

  return {
    writeLog,
    loadLauncherState,
    autoCheckStatus,
    signIn,
    signOut,
    continueInDevMode,
    toggleMode,
    changeGameLink,
    editSetting,
    saveSettings,
    resetSettings,
    refreshStatus,
    runAction,
    readLogs,
    runDiagnostics,
    refreshLauncherPaths,
    runApiHealth,
    retryService,
    runApiSmokeTest,
    captureContracts,
    exportBundle,
    openWebsite,
    openProjectPath,
    clearLauncherLog,
    fixClientConfig,
    playerLaunch,
    devLaunch,
    playGame,
  };
}
