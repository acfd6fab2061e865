// The launcher mode as the page reads it. A loaded settings file is taken as it reads, so the mode
// is any text: only the exact "dev" is dev mode, as the back end's gates count it, and only the
// exact "player" is player mode.
import type { LauncherMode } from '../bridge/types';

export const DEV_MODE = 'dev' satisfies LauncherMode;
export const PLAYER_MODE = 'player' satisfies LauncherMode;
