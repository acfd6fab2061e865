import { invokeCommand } from './invoke';

/** The argument kinds of the back end's command table. */
export type ArgKind = 'text' | 'boolean' | 'unsignedInteger' | 'optionalText' | 'json';

interface ArgValueOf {
  text: string;
  boolean: boolean;
  unsignedInteger: number;
  optionalText: string | null;
  json: unknown;
}

/**
 * Every command the page sends, with the argument keys and kinds it sends them with. A test holds
 * this against the back end's own table.
 */
export const PAGE_COMMANDS = {
  get_launcher_settings: {},
  update_launcher_settings: { partialSettings: 'json' },
  reset_launcher_settings: {},
  set_launcher_mode: { mode: 'text' },
  session_get_status: {},
  session_restore: {},
  session_clear: {},
  session_store_secure: { rememberMe: 'boolean', loginHint: 'optionalText' },
  write_launcher_log: { message: 'text' },
  clear_launcher_log: {},
  open_url: { url: 'text' },
  open_project_path: { pathKey: 'text' },
  get_launcher_resolved_paths: {},
  list_games: {},
  launch_game: { gameId: 'text', launchModeId: 'text' },
  inspect_launch_mode: { launchModeId: 'text' },
  run_game_action: { gameId: 'text', actionId: 'text' },
  check_game_status: { gameId: 'text' },
  check_game_client_config: { gameId: 'text' },
  fix_game_client_config: { gameId: 'text' },
  run_game_diagnostics: { gameId: 'text' },
  read_game_logs: { gameId: 'text', lines: 'unsignedInteger' },
  export_support_bundle: { includeAionLogs: 'boolean' },
  api_health_check: {},
  orvane_login: { emailOrUsername: 'text', password: 'text', rememberMe: 'boolean', twoFactorCode: 'optionalText' },
  orvane_logout: {},
  orvane_get_me: {},
  orvane_get_bootstrap: {},
  orvane_create_launch_token: { gameId: 'text' },
  orvane_get_game_link_status: {},
  orvane_create_game_link_code: {},
  orvane_confirm_game_link_code: { code: 'text' },
  orvane_unlink_game_account: {},
  orvane_get_achievements: {},
  orvane_get_rewards: {},
  orvane_get_customization: {},
  orvane_get_stats: {},
  orvane_api_smoke_test: {},
  orvane_capture_contract: { endpointKey: 'text' },
  orvane_capture_all_contracts: {},
} as const satisfies Record<string, Record<string, ArgKind>>;

export type CommandName = keyof typeof PAGE_COMMANDS;

export type CommandArgs<N extends CommandName> = {
  -readonly [K in keyof (typeof PAGE_COMMANDS)[N]]: ArgValueOf[(typeof PAGE_COMMANDS)[N][K] & ArgKind];
};

/** A command without arguments takes none here; any other takes exactly its declared keys. */
export type ArgsParameter<N extends CommandName> = keyof CommandArgs<N> extends never ? [] : [args: CommandArgs<N>];

/** Sends a declared command; its value or its rejection goes to the caller unchanged. */
export function sendCommand<N extends CommandName>(name: N, ...args: ArgsParameter<N>): Promise<unknown> {
  return invokeCommand(name, (args[0] ?? {}) as Record<string, unknown>);
}
