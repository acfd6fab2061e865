// Checked by the type check only (tsc --noEmit): the page's commands and their result forms name
// the same commands, and the web-service call takes only a command that answers an envelope.
import { callApi } from '../src/bridge/api';
import { PAGE_COMMANDS, type CommandRows } from '../src/bridge/commands';

const { list_games: _listGames, ...withoutListGames } = PAGE_COMMANDS;
// @ts-expect-error a command with a result form but no row
export const missingRow: CommandRows = withoutListGames;

// @ts-expect-error a row for a command without a result form
export const extraRow: CommandRows = { ...PAGE_COMMANDS, get_launcher_mode: {} };

// @ts-expect-error a plain command answers no envelope
export const plainThroughCallApi = () => callApi('get_launcher_settings');
