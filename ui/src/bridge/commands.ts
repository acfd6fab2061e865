import { invokeCommand } from './invoke';
import type {
  ApiEnvelope,
  BootstrapData,
  CheckItem,
  GameEntry,
  GameLinkStatus,
  GameStatusResult,
  LaunchModeInspect,
  LauncherConfig,
  LauncherResolvedPaths,
  SessionState,
  SmokeTestReport,
} from './types';

/** The argument kinds of the back end's command table. */
export type ArgKind = 'text' | 'boolean' | 'unsignedInteger' | 'optionalText' | 'json';

interface ArgValueOf {
  text: string;
  boolean: boolean;
  unsignedInteger: number;
  optionalText: string | null;
  json: unknown;
}

/** What each command the page sends resolves with, in the page's forms; null for nothing. */
export interface CommandResults {
  get_launcher_settings: LauncherConfig;
  update_launcher_settings: LauncherConfig;
  reset_launcher_settings: LauncherConfig;
  set_launcher_mode: string;
  session_get_status: SessionState;
  session_restore: SessionState;
  session_clear: SessionState;
  session_store_secure: SessionState;
  write_launcher_log: null;
  clear_launcher_log: null;
  open_url: null;
  open_project_path: null;
  get_launcher_resolved_paths: LauncherResolvedPaths;
  list_games: GameEntry[];
  launch_game: string;
  inspect_launch_mode: LaunchModeInspect;
  run_game_action: string;
  check_game_status: GameStatusResult;
  check_game_client_config: CheckItem[];
  fix_game_client_config: string;
  run_game_diagnostics: string;
  read_game_logs: string[];
  export_support_bundle: string;
  api_health_check: string;
  orvane_login: ApiEnvelope<unknown>;
  orvane_logout: ApiEnvelope<unknown>;
  orvane_get_me: ApiEnvelope<unknown>;
  orvane_get_bootstrap: ApiEnvelope<BootstrapData | null>;
  orvane_create_launch_token: ApiEnvelope<unknown>;
  orvane_get_game_link_status: ApiEnvelope<GameLinkStatus | null>;
  orvane_create_game_link_code: ApiEnvelope<unknown>;
  orvane_confirm_game_link_code: ApiEnvelope<unknown>;
  orvane_unlink_game_account: ApiEnvelope<unknown>;
  orvane_get_achievements: ApiEnvelope<unknown>;
  orvane_get_rewards: ApiEnvelope<unknown>;
  orvane_get_customization: ApiEnvelope<unknown>;
  orvane_get_stats: ApiEnvelope<unknown>;
  orvane_api_smoke_test: ApiEnvelope<SmokeTestReport | null>;
  orvane_capture_contract: ApiEnvelope<unknown>;
  orvane_capture_all_contracts: ApiEnvelope<unknown>;
}

/** One row per command of `CommandResults` and no other: its argument keys with their kinds. */
export type CommandRows = { [N in keyof CommandResults]: Record<string, ArgKind> };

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
} as const satisfies CommandRows;

export type CommandName = keyof typeof PAGE_COMMANDS;

/**
 * The commands whose body waits on the outside world (the web service, port probes, the programs
 * that the back end starts or asks) and holds the window still meanwhile, up to its time-out: the
 * page lets its current state paint before it sends one. A test holds this against the back end's
 * own table.
 */
export const WAITS_ON_OUTSIDE: ReadonlySet<CommandName> = new Set<CommandName>([
  'launch_game',
  'run_game_action',
  'check_game_status',
  'run_game_diagnostics',
  'api_health_check',
  'orvane_login',
  'orvane_logout',
  'orvane_get_me',
  'orvane_get_bootstrap',
  'orvane_create_launch_token',
  'orvane_get_game_link_status',
  'orvane_create_game_link_code',
  'orvane_confirm_game_link_code',
  'orvane_unlink_game_account',
  'orvane_get_achievements',
  'orvane_get_rewards',
  'orvane_get_customization',
  'orvane_get_stats',
  'orvane_api_smoke_test',
  'orvane_capture_contract',
  'orvane_capture_all_contracts',
]);

export type CommandArgs<N extends CommandName> = {
  -readonly [K in keyof (typeof PAGE_COMMANDS)[N]]: ArgValueOf[(typeof PAGE_COMMANDS)[N][K] & ArgKind];
};

/** A command without arguments takes none here; any other takes exactly its declared keys. */
export type ArgsParameter<N extends CommandName> = keyof CommandArgs<N> extends never ? [] : [args: CommandArgs<N>];

/** The commands that answer with a web-service envelope. */
export type ApiCommandName = {
  [N in CommandName]: CommandResults[N] extends ApiEnvelope<unknown> ? N : never;
}[CommandName];

/** The form of the data of a web-service command's successful answer. */
export type EnvelopeData<N extends ApiCommandName> = CommandResults[N] extends ApiEnvelope<infer Data> ? Data : never;

/** Sends a declared command; its value or its rejection goes to the caller unchanged. */
export function sendCommand<N extends CommandName>(name: N, ...args: ArgsParameter<N>): Promise<CommandResults[N]> {
  return invokeCommand<CommandResults[N]>(name, args[0] ?? {}, { paintFirst: WAITS_ON_OUTSIDE.has(name) });
}
