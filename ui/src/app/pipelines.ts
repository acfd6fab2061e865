import { checkGameClientConfig, checkGameStatus, launchGame, pickLaunchToken, platformApi } from '../bridge/api';
import { isObject } from '../bridge/json';
import type { CheckItem, GameEntry, GameStatusResult } from '../bridge/types';
import { buildBootstrapModel } from '../models/bootstrap';
import { devStepAt, NO_STEP, playerStepAt, type DevStepId } from './launchSteps';
import { isSignedIn, selectedGameOf, type LauncherState, type StateStore } from './state';

/** The status checks that stop a local launch. */
export const BLOCKING_CHECK_KEYS = ['clientRoot', 'launchMode', 'serverHost'] as const;

// A missing client folder or launcher program is a path problem of the launch mode; the host
// check is made against the login server's port.
const STEP_OF_BLOCKING_CHECK: Record<string, DevStepId> = {
  clientRoot: 'launchModeCheck',
  launchMode: 'launchModeCheck',
  serverHost: 'loginServerCheck',
};

/** The local launch step whose fixes the error box offers for a failed check, as its position. */
export function devStepForCheck(key: string): number {
  return devStepAt(STEP_OF_BLOCKING_CHECK[key] ?? 'launchModeCheck');
}

/** The first check that stops a local launch, or none. */
export function firstBlockingCheck(status: GameStatusResult | null | undefined): CheckItem | null {
  const checks = isObject(status) && Array.isArray(status.checks) ? status.checks : [];
  for (const check of checks) {
    if (!isObject(check)) continue;
    if (!check.ok && (BLOCKING_CHECK_KEYS as readonly string[]).includes(check.key)) return check;
  }
  return null;
}

function rejectionText(reason: unknown): string {
  if (typeof reason === 'string' && reason !== '') return reason;
  if (reason instanceof Error && reason.message !== '') return reason.message;
  return 'Command execution failed';
}

export function createPipelines(store: StateStore, writeLog: (text: string) => Promise<void>) {
  const state = () => store.get();
  const set = store.patch;

  function gameFor(gameId: string | undefined): GameEntry | null {
    const current: LauncherState = state();
    if (gameId === undefined) return selectedGameOf(current);
    return current.games.find((game) => game.id === gameId) ?? null;
  }

  // A rejected command would otherwise leave the spinner up with nothing said; end the run
  // and say why instead.
  async function step<T>(call: Promise<T>, fail: (text: string) => void): Promise<{ value: T } | null> {
    try {
      return { value: await call };
    } catch (reason) {
      fail(rejectionText(reason));
      return null;
    }
  }

  // Set and cleared without waiting for a render: a double click sends both clicks before the
  // page draws again, and one click must start one game.
  let running = false;
  const launching = () => running;

  /** Runs one pipeline at a time: a start while one of either kind runs is ignored. */
  function oneAtATime(run: (game: GameEntry, modeId: string) => Promise<void>) {
    return async (modeId: string, gameId?: string): Promise<void> => {
      if (running) return;
      const game = gameFor(gameId);
      if (!game) {
        // Without the game list the buttons say why it is missing instead of doing nothing.
        const reason = state().gamesError;
        if (reason !== '') set({ errorMessage: reason });
        return;
      }
      running = true;
      try {
        await run(game, modeId);
      } finally {
        running = false;
      }
    };
  }

  async function runPlayerLaunch(game: GameEntry, modeId: string): Promise<void> {
    const fail = (text: string) => set({ errorMessage: text, playerStep: NO_STEP, launchKind: 'none' });

    set({ launchKind: 'player', playerStep: playerStepAt('authCheck') });
    if (!isSignedIn(state())) {
      fail('Сначала войдите в аккаунт Orvane (Player Mode).');
      return;
    }

    set({ playerStep: playerStepAt('bootstrapLoad') });
    const bootstrap = await platformApi.getLauncherBootstrap();
    if (!bootstrap.ok || !bootstrap.data) {
      const message = bootstrap.ok ? '' : bootstrap.error.message;
      set({ errorMessage: message || 'API недоступен', authState: 'offline', playerStep: NO_STEP, launchKind: 'none' });
      return;
    }
    set({ bootstrapData: bootstrap.data, errorMessage: '', playerStep: playerStepAt('versionCheck') });
    const model = buildBootstrapModel(bootstrap.data);
    if (model.forceUpdate) {
      fail('Требуется принудительное обновление');
      return;
    }

    set({ playerStep: playerStepAt('serverStatusCheck') });
    if (model.maintenanceMode) {
      fail('Сервер на обслуживании');
      return;
    }

    // The game-link step checks nothing yet.
    set({ playerStep: playerStepAt('gameLinkCheck') });
    set({ playerStep: playerStepAt('launchTokenCreate') });
    const tokenResult = await platformApi.createLaunchToken(game.id);
    if (!tokenResult.ok) {
      fail(tokenResult.error.message);
      return;
    }
    const info = pickLaunchToken(tokenResult.data);
    const token = info.token === undefined || info.token === null ? info.launchToken : info.token;
    if (!token) {
      fail('Контракт launch token не совпадает');
      return;
    }

    set({ playerStep: playerStepAt('clientCheck') });
    const config = await step(checkGameClientConfig(game.id), fail);
    if (!config) return;
    const first = Array.isArray(config.value) ? config.value[0] : undefined;
    if (!isObject(first) || first.ok !== true) {
      fail('Конфигурация клиента не совпадает');
      return;
    }

    set({ playerStep: playerStepAt('gameStart') });
    // The token is for the service's tracking; the client does not take it.
    const launched = await step(launchGame(game.id, modeId), fail);
    if (!launched) return;

    try {
      await writeLog(`Launch token created for ${game.id}; launched via ${modeId}.`);
      await writeLog('Launch token создан для трекинга Orvane. Aion 3.5 запускается через стандартный путь клиента.');
    } finally {
      // The game has started; a log line that could not be written does not make the launch fail.
      set({ playerStep: NO_STEP, launchKind: 'none' });
    }
  }

  async function runDevLaunch(game: GameEntry, modeId: string): Promise<void> {
    const fail = (text: string) => set({ errorMessage: text, devStep: NO_STEP, launchKind: 'none' });

    set({ errorMessage: '', launchKind: 'dev', devStep: devStepAt('databaseCheck'), failedCheckIndex: null });
    const status = await step(checkGameStatus(game.id), fail);
    if (!status) return;
    set({ gameStatus: status.value });

    const blocking = firstBlockingCheck(status.value);
    if (blocking) {
      const message =
        blocking.message === undefined || blocking.message === null ? 'Aion checks failed' : blocking.message;
      set({
        failedCheckIndex: devStepForCheck(blocking.key),
        errorMessage: String(message),
        devStep: NO_STEP,
        launchKind: 'none',
      });
      return;
    }

    set({ devStep: devStepAt('aionStart') });
    const launched = await step(launchGame(game.id, modeId), fail);
    if (!launched) return;

    set({ lastLaunchNote: `Aion запущен через ${modeId}` });
    try {
      await writeLog(`Dev Aion launch started via ${modeId}.`);
    } finally {
      set({ devStep: NO_STEP, launchKind: 'none' });
    }
  }

  return { playerLaunch: oneAtATime(runPlayerLaunch), devLaunch: oneAtATime(runDevLaunch), launching };
}
