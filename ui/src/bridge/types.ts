// The page's own forms of what the back end answers.

export type JsonObject = { [key: string]: unknown };

export interface ApiErrorInfo {
  kind: string;
  message: string;
  status?: number;
  details?: string;
  twoFactorRequired: boolean;
}

declare const envelopeData: unique symbol;

/**
 * A web-service command's answer as it arrives, for `normalizeEnvelope` to read. `Data` is the form in
 * which the page takes the data of a success. The key exists for the type check alone: it keeps an
 * envelope from passing for a plain command's value.
 */
export interface ApiEnvelope<Data> {
  readonly [envelopeData]: Data;
}

export type ApiResult<T = unknown> = { ok: true; data?: T; meta?: unknown } | { ok: false; error: ApiErrorInfo };

export interface ProfileSummary {
  username: unknown;
  email: unknown;
  role: unknown;
  accountLevel: unknown;
  accountXp: unknown;
  achievementPoints: unknown;
  linkedGameAccount: unknown;
  primaryCharacter: unknown;
}

export interface PlatformStatus {
  serverStatus: unknown;
  maintenanceMode: boolean;
  maintenanceMessage?: unknown;
  launcherVersion: unknown;
  minVersion: unknown;
  forceUpdate: boolean;
  featureFlags: unknown;
}

export type BootstrapSource = 'fallback' | 'api' | 'partial';

export interface BootstrapModel {
  source: BootstrapSource;
  warnings: string[];
  rawShapeSummary: string;
  profile: ProfileSummary;
  serverStatus: unknown;
  launcherVersion: unknown;
  minVersion: unknown;
  forceUpdate: boolean;
  maintenanceMode: boolean;
  featureFlags: unknown;
  rewards: unknown[];
  achievements: unknown[];
  news: unknown[];
  gameLibrary: unknown[];
  customization: unknown;
  launcherConfig: unknown;
}

/** Service data of the bootstrap endpoint; read defensively, any key may be missing. */
export type BootstrapData = JsonObject;

export interface LaunchTokenInfo {
  token?: unknown;
  launchToken?: unknown;
  expiresAt?: unknown;
  expiresIn?: number;
  launchId?: unknown;
  status?: unknown;
}

export interface GameLinkStatus {
  linked?: unknown;
  gameAccount?: { loginName?: unknown; externalGameAccountId?: unknown };
  activeCode?: { code?: unknown; expiresAt?: unknown };
  code?: unknown;
  expiresAt?: unknown;
  primaryCharacter?: { name?: unknown; level?: unknown };
  server?: { name?: unknown; code?: unknown };
}

/** The two launcher modes: the commands that change the mode accept only these. */
export type LauncherMode = 'player' | 'dev';

/** The eight fields of the back end's settings record. */
export interface LauncherConfigFields {
  projectRoot: string;
  activeGameId: string;
  theme: string;
  logsDir: string;
  apiBaseUrl: string;
  productionApiBaseUrl: string;
  environment: string;
  /** A LauncherMode where a command set it; a loaded file is taken as it reads, so any text. */
  mode: string;
}

export type LauncherConfigKey = keyof LauncherConfigFields;

export interface LauncherConfig extends LauncherConfigFields {
  devToolsEnabled?: unknown;
}

export interface SessionState {
  rememberMe?: boolean;
  lastLoginHint?: string | null;
  secureStorageAvailable?: boolean;
  restored?: boolean;
  warning?: string | null;
}

export interface LaunchModeEntry {
  id: string;
  title?: string;
  primary?: boolean;
  blocked?: boolean;
  devOnly?: boolean;
  exe?: string;
  cwd?: string;
  blockReason?: string;
  [key: string]: unknown;
}

export interface GameEntry {
  id: string;
  title?: string;
  subtitle?: string;
  status?: string;
  blocked?: boolean;
  blockReason?: string;
  clientLaunchModes?: LaunchModeEntry[];
  [key: string]: unknown;
}

export interface CheckItem {
  key: string;
  ok: boolean;
  message?: string;
}

export interface GameStatusResult {
  game_id?: string;
  mode?: string;
  checks: CheckItem[];
}

export interface LaunchModeInspect {
  mode_id?: string;
  exe?: string;
  cwd?: string;
  exe_exists: boolean;
  cwd_exists: boolean;
}

export interface LauncherResolvedPaths {
  launcher_root: string;
  config_dir: string;
  launcher_config_path: string;
  session_hint_path: string;
  games_config_dir: string;
  logs_dir: string;
  contract_samples_dir: string;
  support_bundles_dir: string;
  api_contract_audit_path: string;
  shell_setup_path: string;
  desktop_alpha_checklist_path: string;
}

export interface SmokeTestCheck {
  name: string;
  status: string;
  httpStatus?: number;
  message?: string;
}

export interface SmokeTestReport {
  apiBaseUrl: string;
  checks: SmokeTestCheck[];
}
