import type {
  BootstrapData,
  GameEntry,
  GameLinkStatus,
  GameStatusResult,
  JsonObject,
  LauncherConfig,
  LauncherResolvedPaths,
  SmokeTestReport,
} from '../bridge/types';
import { BUILT_IN_GAME_ID } from '../models/games';
import { DEV_MODE, PLAYER_MODE } from '../models/mode';
import { DEV_LAUNCH_STEPS, NO_STEP, PLAYER_LAUNCH_STEPS } from './launchSteps';
import type { PageId } from './pageIds';

export type AuthState =
  | 'unauthenticated'
  | 'authenticating'
  | 'api_error'
  | 'authenticated'
  | 'bootstrap_loading'
  | 'bootstrap_loaded'
  | 'offline';

export interface LauncherState {
  page: PageId;
  /** The settings' mode as it reads (see LauncherConfigFields). */
  mode: string;
  settings: LauncherConfig | null;
  games: GameEntry[];
  /** Why the game list could not be read; empty while it was read (or not yet asked for). */
  gamesError: string;
  selectedGameId: string;
  launchModeId: string;
  errorMessage: string;
  twoFactorRequired: boolean;
  authState: AuthState;
  /** The service accepted a sign-in and no sign-out or new attempt followed; the user may still be missing. */
  signInAccepted: boolean;
  user: JsonObject | null;
  bootstrapData: BootstrapData | null;
  gameStatus: GameStatusResult | null;
  logLines: string[];
  diagnosticsText: string;
  apiHealthText: string;
  gameLinkStatus: GameLinkStatus | null;
  playerStep: number;
  devStep: number;
  launchKind: 'none' | 'player' | 'dev';
  lastLaunchNote: string;
  smokeResult: SmokeTestReport | null;
  captureResult: string;
  supportBundlePath: string;
  launcherPaths: LauncherResolvedPaths | null;
  sessionHint: string;
  failedCheckIndex: number | null;
  autoCheckDone: boolean;
  /** Why the start-up stopped before the settings arrived; empty while it has not failed. */
  startupError: string;
}

export function initialLauncherState(): LauncherState {
  return {
    page: 'Home',
    mode: PLAYER_MODE,
    settings: null,
    games: [],
    gamesError: '',
    selectedGameId: BUILT_IN_GAME_ID,
    launchModeId: 'officialRootLauncher',
    errorMessage: '',
    twoFactorRequired: false,
    authState: 'unauthenticated',
    signInAccepted: false,
    user: null,
    bootstrapData: null,
    gameStatus: null,
    logLines: [],
    diagnosticsText: 'Старый QuorixLauncher больше не центр Orvane Launcher.',
    apiHealthText: 'Проверка API health еще не выполнялась.',
    gameLinkStatus: null,
    playerStep: NO_STEP,
    devStep: NO_STEP,
    launchKind: 'none',
    lastLaunchNote: '',
    smokeResult: null,
    captureResult: '',
    supportBundlePath: '',
    launcherPaths: null,
    sessionHint: '',
    failedCheckIndex: null,
    autoCheckDone: false,
    startupError: '',
  };
}

/** Reads and changes the root's state; each change is visible to the next read at once. */
export interface StateStore {
  get: () => LauncherState;
  patch: (changes: Partial<LauncherState>) => void;
}

export function createMemoryStore(initial: LauncherState = initialLauncherState()): StateStore {
  let state = initial;
  return {
    get: () => state,
    patch: (changes) => {
      state = { ...state, ...changes };
    },
  };
}

export function selectedGameOf(state: LauncherState): GameEntry | null {
  return state.games.find((game) => game.id === state.selectedGameId) ?? null;
}

export const isSignedIn = (state: LauncherState) => state.user !== null;
export const isDevMode = (state: LauncherState) => state.mode === DEV_MODE;

export function launchProgressLabel(state: LauncherState): string {
  if (state.launchKind === 'player' && state.playerStep >= 0) {
    return `Player запуск: ${PLAYER_LAUNCH_STEPS[state.playerStep]?.title ?? ''}`;
  }
  if (state.launchKind === 'dev' && state.devStep >= 0) {
    return `Локальный dev запуск: ${DEV_LAUNCH_STEPS[state.devStep]?.title ?? ''}`;
  }
  return '';
}
