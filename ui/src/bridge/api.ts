// The page's command surface: one typed wrapper per command; screens and flows call these only.
import { sendCommand, type ApiCommandName, type ArgsParameter, type EnvelopeData } from './commands';
import { isMissing, isObject } from './json';
import type { ApiErrorInfo, ApiResult, JsonObject, LaunchTokenInfo, LauncherMode } from './types';

function failure(kind: string, message: string): ApiResult<never> {
  return { ok: false, error: { kind, message, twoFactorRequired: false } };
}

function textOr(value: unknown, fallback: string): string {
  if (isMissing(value)) return fallback;
  // eslint-disable-next-line @typescript-eslint/no-base-to-string -- a field of any JSON type, as String() writes it
  return typeof value === 'string' ? value : String(value);
}

export function normalizeApiError(value: unknown): ApiErrorInfo {
  if (!isObject(value)) return { kind: 'Unknown', message: 'Unknown API error', twoFactorRequired: false };
  const info: ApiErrorInfo = {
    kind: textOr(value.kind, 'Unknown'),
    message: textOr(value.message, 'API request failed'),
    twoFactorRequired: value.twoFactorRequired === true,
  };
  if (typeof value.status === 'number') info.status = value.status;
  if (typeof value.details === 'string') info.details = value.details;
  return info;
}

export function normalizeEnvelope(value: unknown): ApiResult {
  if (!isObject(value)) return failure('ContractMismatch', 'Invalid response envelope');
  let envelope: JsonObject = value;
  // Some answers wrap a second envelope inside data; the inner one is the real answer.
  if (value.ok === true && isObject(value.data) && value.data.ok === true) {
    const inner = value.data;
    if ('data' in inner) {
      envelope = inner;
    } else {
      const { ok: _ok, ...rest } = inner;
      envelope = { ok: true, data: rest };
    }
  }
  if (envelope.ok === true) {
    const result: ApiResult = { ok: true };
    if ('data' in envelope) result.data = envelope.data;
    if (!isMissing(envelope.meta)) result.meta = envelope.meta;
    return result;
  }
  return { ok: false, error: normalizeApiError(envelope.error) };
}

/** A web-service command; never rejects, every outcome is an ApiResult. */
export async function callApi<N extends ApiCommandName>(
  command: N,
  ...args: ArgsParameter<N>
): Promise<ApiResult<EnvelopeData<N>>> {
  try {
    // The data is taken as delivered, in the form that its command declares.
    return normalizeEnvelope(await sendCommand(command, ...args)) as ApiResult<EnvelopeData<N>>;
  } catch {
    return failure('NetworkError', 'Command execution failed');
  }
}

export function unwrapUser(value: unknown): JsonObject {
  if (!isObject(value)) return {};
  return isObject(value.user) ? value.user : value;
}

const LAUNCH_TOKEN_FIELDS = ['token', 'launchToken', 'expiresAt', 'expiresIn', 'launchId', 'status'] as const;

export function normalizeLaunchToken(value: unknown): LaunchTokenInfo {
  const info: LaunchTokenInfo = {};
  if (!isObject(value)) return info;
  for (const key of LAUNCH_TOKEN_FIELDS) {
    const field = value[key];
    if (isMissing(field)) continue;
    if (key === 'expiresIn') {
      if (typeof field === 'number') info.expiresIn = field;
    } else {
      info[key] = field;
    }
  }
  return info;
}

export function pickLaunchToken(info: LaunchTokenInfo | null | undefined): LaunchTokenInfo {
  const picked: LaunchTokenInfo = {};
  if (!info) return picked;
  for (const key of LAUNCH_TOKEN_FIELDS) {
    if (key in info) (picked as Record<string, unknown>)[key] = info[key];
  }
  return picked;
}

function mapData<T>(result: ApiResult, transform: (data: unknown) => T): ApiResult<T> {
  return result.ok ? { ...result, data: transform(result.data) } : result;
}

export const platformApi = {
  login: async (emailOrUsername: string, password: string, rememberMe: boolean, twoFactorCode: string) =>
    mapData(await callApi('orvane_login', { emailOrUsername, password, rememberMe, twoFactorCode }), unwrapUser),
  logout: () => callApi('orvane_logout'),
  getMe: async () => mapData(await callApi('orvane_get_me'), unwrapUser),
  getLauncherBootstrap: () => callApi('orvane_get_bootstrap'),
  createLaunchToken: async (gameId: string) =>
    mapData(await callApi('orvane_create_launch_token', { gameId }), normalizeLaunchToken),
  getGameLinkStatus: () => callApi('orvane_get_game_link_status'),
  createGameLinkCode: () => callApi('orvane_create_game_link_code'),
  confirmGameLinkCode: (code: string) => callApi('orvane_confirm_game_link_code', { code }),
  unlinkGameAccount: () => callApi('orvane_unlink_game_account'),
  getAchievements: () => callApi('orvane_get_achievements'),
  getRewards: () => callApi('orvane_get_rewards'),
  getCustomization: () => callApi('orvane_get_customization'),
  getStats: () => callApi('orvane_get_stats'),
  smokeTest: () => callApi('orvane_api_smoke_test'),
  captureContract: (endpointKey: string) => callApi('orvane_capture_contract', { endpointKey }),
  captureAllContracts: () => callApi('orvane_capture_all_contracts'),
};

// Plain commands: their value or their rejection goes to the caller unchanged.
export const getLauncherSettings = () => sendCommand('get_launcher_settings');
export const updateLauncherSettings = (partialSettings: Record<string, unknown>) =>
  sendCommand('update_launcher_settings', { partialSettings });
export const resetLauncherSettings = () => sendCommand('reset_launcher_settings');
export const listGames = () => sendCommand('list_games');
export const setLauncherMode = (mode: LauncherMode) => sendCommand('set_launcher_mode', { mode });
export const apiHealthCheck = () => sendCommand('api_health_check');
export const exportSupportBundle = (includeAionLogs: boolean) =>
  sendCommand('export_support_bundle', { includeAionLogs });
export const sessionGetStatus = () => sendCommand('session_get_status');
export const sessionRestore = () => sendCommand('session_restore');
export const sessionClear = () => sendCommand('session_clear');
export const sessionStoreSecure = (rememberMe: boolean, loginHint: string) =>
  sendCommand('session_store_secure', { rememberMe, loginHint });
export const writeLauncherLog = (message: string) => sendCommand('write_launcher_log', { message });
export const clearLauncherLog = () => sendCommand('clear_launcher_log');
export const openUrl = (url: string) => sendCommand('open_url', { url });
export const openProjectPath = (pathKey: string) => sendCommand('open_project_path', { pathKey });
export const getLauncherResolvedPaths = () => sendCommand('get_launcher_resolved_paths');
export const launchGame = (gameId: string, launchModeId: string) =>
  sendCommand('launch_game', { gameId, launchModeId });
export const inspectLaunchMode = (launchModeId: string) => sendCommand('inspect_launch_mode', { launchModeId });
export const runGameAction = (gameId: string, actionId: string) => sendCommand('run_game_action', { gameId, actionId });
export const checkGameStatus = (gameId: string) => sendCommand('check_game_status', { gameId });
export const checkGameClientConfig = (gameId: string) => sendCommand('check_game_client_config', { gameId });
export const fixGameClientConfig = (gameId: string) => sendCommand('fix_game_client_config', { gameId });
export const runGameDiagnostics = (gameId: string) => sendCommand('run_game_diagnostics', { gameId });
export const readGameLogs = (gameId: string, lines: number) => sendCommand('read_game_logs', { gameId, lines });
