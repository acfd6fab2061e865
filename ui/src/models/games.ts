// The page's reading of a game file's entry, as `list_games` delivers it unchecked.
import { isObject } from '../bridge/json';
import type { GameEntry, LaunchModeEntry } from '../bridge/types';

/** The game the launcher is built for, selected until the game files say otherwise. */
export const BUILT_IN_GAME_ID = 'aion35';

/** A game's launch modes; a file's entry that is not an object describes no mode. */
export function launchModesOf(game: GameEntry): LaunchModeEntry[] {
  return Array.isArray(game.clientLaunchModes) ? game.clientLaunchModes.filter(isObject) : [];
}
