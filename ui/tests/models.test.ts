import { describe, expect, it } from 'vitest';
import {
  buildBootstrapModel,
  buildPlatformStatus,
  buildProfile,
  fallbackBootstrapModel,
} from '../src/models/bootstrap';

const fullData = {
  user: { username: 'pilot', email: 'p@o.test', role: 'admin', accountLevel: 3, accountXp: 40, achievementPoints: 9 },
  status: {
    serverStatus: 'ONLINE',
    maintenanceMode: false,
    launcherVersion: '0.2.0',
    minVersion: '0.1.0',
    forceUpdate: false,
    featureFlags: { a: true },
  },
  rewards: [{ title: 'r' }],
  achievements: [],
  news: ['n'],
  gameLibrary: [],
  customization: { skin: 1 },
};

describe('buildBootstrapModel', () => {
  it.each([null, undefined, false, 0, ''])('gives the fallback for %j', (data) => {
    expect(buildBootstrapModel(data)).toEqual(fallbackBootstrapModel());
  });

  it('gives a fresh fallback copy on every use', () => {
    const first = buildBootstrapModel(null);
    first.rewards.push('x');
    (first.profile as { username: unknown }).username = 'changed';
    expect(buildBootstrapModel(null).rewards).toEqual([]);
    expect(buildBootstrapModel(null).profile.username).toBe('Player');
  });

  it('reads an empty object as partial with six warnings', () => {
    const model = buildBootstrapModel({});
    expect(model.source).toBe('partial');
    expect(model.warnings).toEqual([
      'user missing',
      'status missing',
      'rewards missing',
      'achievements missing',
      'news missing',
      'gameLibrary missing',
    ]);
    expect(model.rawShapeSummary).toBe('empty-object');
    expect(model.profile).toEqual(fallbackBootstrapModel().profile);
    expect(model.serverStatus).toBe('UNKNOWN');
  });

  it('reads complete data as api', () => {
    const model = buildBootstrapModel(fullData);
    expect(model.source).toBe('api');
    expect(model.warnings).toEqual([]);
    expect(model.rawShapeSummary).toBe('user,status,rewards,achievements,news,gameLibrary,customization');
    expect(model.serverStatus).toBe('ONLINE');
    expect(model.launcherVersion).toBe('0.2.0');
    expect(model.featureFlags).toEqual({ a: true });
    expect(model.customization).toEqual({ skin: 1 });
    expect(model.launcherConfig).toEqual({});
    expect(model.news).toEqual(['n']);
  });

  it.each([
    ['rewards as an object', { ...fullData, rewards: { a: 1 } }, ['rewards missing']],
    ['status null', { ...fullData, status: null }, ['status missing']],
    ['user as empty text', { ...fullData, user: '' }, ['user missing']],
  ])('warns for %s', (_name, data, warnings) => {
    const model = buildBootstrapModel(data);
    expect(model.warnings).toEqual(warnings);
    expect(model.source).toBe('partial');
    expect(Array.isArray(model.rewards)).toBe(true);
  });
});

describe('buildProfile', () => {
  it.each([
    [
      'user value 0 wins over the summary',
      { user: { accountLevel: 0 }, achievementsSummary: { accountLevel: 7 } },
      'accountLevel',
      0,
    ],
    ['summary level when the user has none', { user: {}, achievementsSummary: { accountLevel: 7 } }, 'accountLevel', 7],
    ['summary xp', { achievementsSummary: { xp: 12 } }, 'accountXp', 12],
    ['summary points', { achievementsSummary: { points: 5 } }, 'achievementPoints', 5],
    ['null user value falls through', { user: { accountXp: null }, achievementsSummary: { xp: 3 } }, 'accountXp', 3],
    ['empty text counts as present', { user: { email: '' } }, 'email', ''],
    [
      'linked login name',
      { linkedGameAccount: { loginName: 'ln', externalGameAccountId: 'ext' } },
      'linkedGameAccount',
      'ln',
    ],
    ['linked external id', { linkedGameAccount: { externalGameAccountId: 'ext' } }, 'linkedGameAccount', 'ext'],
    [
      'user linked account first',
      { user: { linkedGameAccount: 'u' }, linkedGameAccount: { loginName: 'ln' } },
      'linkedGameAccount',
      'u',
    ],
    ['primary character name', { primaryCharacter: { name: 'Hero' } }, 'primaryCharacter', 'Hero'],
    ['defaults', {}, 'role', 'user'],
    ['user of the wrong type', { user: 'pilot' }, 'username', 'Player'],
  ])('%s', (_name, data, field, expected) => {
    expect(buildProfile(data)[field as keyof ReturnType<typeof buildProfile>]).toEqual(expected);
  });
});

describe('buildPlatformStatus', () => {
  it.each([
    [
      'empty',
      {},
      {
        serverStatus: 'UNKNOWN',
        maintenanceMode: false,
        maintenanceMessage: undefined,
        launcherVersion: '0.0.0',
        minVersion: '0.0.0',
        forceUpdate: false,
        featureFlags: {},
      },
    ],
    [
      'truthy flags',
      { status: { maintenanceMode: 1, forceUpdate: 'yes', maintenanceMessage: 'm' } },
      {
        serverStatus: 'UNKNOWN',
        maintenanceMode: true,
        maintenanceMessage: 'm',
        launcherVersion: '0.0.0',
        minVersion: '0.0.0',
        forceUpdate: true,
        featureFlags: {},
      },
    ],
    [
      'false-like flags',
      { status: { maintenanceMode: '', forceUpdate: 0, serverStatus: 5 } },
      {
        serverStatus: 5,
        maintenanceMode: false,
        maintenanceMessage: undefined,
        launcherVersion: '0.0.0',
        minVersion: '0.0.0',
        forceUpdate: false,
        featureFlags: {},
      },
    ],
  ])('%s', (_name, data, expected) => {
    expect(buildPlatformStatus(data)).toEqual(expected);
  });
});
