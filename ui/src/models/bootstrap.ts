// The page's model of the web service's bootstrap data: the profile, the platform status and the lists.
import { isMissing, member } from '../bridge/json';
import type { BootstrapModel, PlatformStatus, ProfileSummary } from '../bridge/types';

/** The model shown while no bootstrap is loaded; a fresh copy on every call. */
export function fallbackBootstrapModel(): BootstrapModel {
  return {
    source: 'fallback',
    warnings: ['Bootstrap is missing: fallback preview'],
    rawShapeSummary: 'no-bootstrap',
    profile: {
      username: 'Player',
      email: '-',
      role: 'user',
      accountLevel: 0,
      accountXp: 0,
      achievementPoints: 0,
      linkedGameAccount: '-',
      primaryCharacter: '-',
    },
    serverStatus: 'UNKNOWN',
    launcherVersion: '0.0.0',
    minVersion: '0.0.0',
    forceUpdate: false,
    maintenanceMode: false,
    featureFlags: {},
    rewards: [],
    achievements: [],
    news: [],
    gameLibrary: [],
    customization: {},
    launcherConfig: {},
  };
}

// 0, false and "" are real values here; only absent and null fall through.
function firstPresent(candidates: unknown[], fallback: unknown): unknown {
  for (const candidate of candidates) if (!isMissing(candidate)) return candidate;
  return fallback;
}

function orDefault(value: unknown, fallback: unknown): unknown {
  return isMissing(value) ? fallback : value;
}

export function buildProfile(data: unknown): ProfileSummary {
  const user = orDefault(member(data, 'user'), {});
  const summary = member(data, 'achievementsSummary');
  const linked = member(data, 'linkedGameAccount');
  const character = member(data, 'primaryCharacter');
  return {
    username: firstPresent([member(user, 'username')], 'Player'),
    email: firstPresent([member(user, 'email')], '-'),
    role: firstPresent([member(user, 'role')], 'user'),
    accountLevel: firstPresent([member(user, 'accountLevel'), member(summary, 'accountLevel')], 0),
    accountXp: firstPresent([member(user, 'accountXp'), member(summary, 'xp')], 0),
    achievementPoints: firstPresent([member(user, 'achievementPoints'), member(summary, 'points')], 0),
    linkedGameAccount: firstPresent(
      [member(user, 'linkedGameAccount'), member(linked, 'loginName'), member(linked, 'externalGameAccountId')],
      '-',
    ),
    primaryCharacter: firstPresent([member(user, 'primaryCharacter'), member(character, 'name')], '-'),
  };
}

export function buildPlatformStatus(data: unknown): PlatformStatus {
  const status = orDefault(member(data, 'status'), {});
  return {
    serverStatus: orDefault(member(status, 'serverStatus'), 'UNKNOWN'),
    maintenanceMode: Boolean(member(status, 'maintenanceMode')),
    maintenanceMessage: member(status, 'maintenanceMessage'),
    launcherVersion: orDefault(member(status, 'launcherVersion'), '0.0.0'),
    minVersion: orDefault(member(status, 'minVersion'), '0.0.0'),
    forceUpdate: Boolean(member(status, 'forceUpdate')),
    featureFlags: orDefault(member(status, 'featureFlags'), {}),
  };
}

const LIST_KEYS = ['rewards', 'achievements', 'news', 'gameLibrary'] as const;

export function buildBootstrapModel(data: unknown): BootstrapModel {
  if (!data) return fallbackBootstrapModel();
  const warnings: string[] = [];
  if (!member(data, 'user')) warnings.push('user missing');
  if (!member(data, 'status')) warnings.push('status missing');
  for (const key of LIST_KEYS) if (!Array.isArray(member(data, key))) warnings.push(`${key} missing`);

  const keys = typeof data === 'object' ? Object.keys(data) : [];
  const status = buildPlatformStatus(data);
  const list = (key: string): unknown[] => {
    const value = member(data, key);
    return Array.isArray(value) ? value : [];
  };
  return {
    source: warnings.length === 0 ? 'api' : 'partial',
    warnings,
    rawShapeSummary: keys.length > 0 ? keys.join(',') : 'empty-object',
    profile: buildProfile(data),
    serverStatus: status.serverStatus,
    launcherVersion: status.launcherVersion,
    minVersion: status.minVersion,
    forceUpdate: status.forceUpdate,
    maintenanceMode: status.maintenanceMode,
    featureFlags: status.featureFlags,
    rewards: list('rewards'),
    achievements: list('achievements'),
    news: list('news'),
    gameLibrary: list('gameLibrary'),
    customization: orDefault(member(data, 'customization'), {}),
    launcherConfig: orDefault(member(data, 'launcherConfig'), {}),
  };
}
