// The page's reading of a game file's entry, as `list_games` delivers it unchecked.
import { isObject } from '../bridge/json';
import type { GameEntry, LaunchModeEntry } from '../bridge/types';

/** A game's launch modes; a file's entry that is not an object describes no mode. */
export function launchModesOf(game: GameEntry): LaunchModeEntry[] {
  return Array.isArray(game.clientLaunchModes) ? game.clientLaunchModes.filter(isObject) : [];
}
