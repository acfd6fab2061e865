import { describe, expect, it } from 'vitest';
import { accessFlags, isAdminRole, isDevToolsMode, visibleItems } from '../src/app/access';
import type { LauncherConfig } from '../src/bridge/types';
import { SETTINGS } from './support/fakeBridge';

const settings = (changes: Partial<LauncherConfig>) => ({ ...SETTINGS, ...changes });
const BASE = ['Home', 'Games', 'Rewards', 'Achievements', 'Profile', 'Server', 'Settings'];

describe('access rules', () => {
  it.each([
    ['no settings', null, false],
    ['player mode', settings({ mode: 'player' }), false],
    ['dev mode', settings({ mode: 'dev' }), true],
    ['DEV in capitals', settings({ mode: 'DEV' }), false],
    ['devToolsEnabled', settings({ devToolsEnabled: 1 }), true],
  ])('isDevToolsMode: %s', (_name, value, expected) => {
    expect(isDevToolsMode(value)).toBe(expected);
  });

  it.each([
    [null, false],
    [{}, false],
    [{ role: null }, false],
    [{ role: 'user' }, false],
    [{ role: 'admin' }, true],
    [{ role: 'Operator' }, true],
    [{ role: 'ADMIN' }, true],
    [{ role: ' admin' }, false],
  ])('isAdminRole(%j) is %s', (user, expected) => {
    expect(isAdminRole(user)).toBe(expected);
  });

  it.each([
    [
      'player, plain user',
      settings({ mode: 'player' }),
      { role: 'user' },
      { devToolsAllowed: false, canEditAdvanced: false, items: BASE },
    ],
    [
      'dev, nobody signed in',
      settings({ mode: 'dev' }),
      null,
      { devToolsAllowed: true, canEditAdvanced: false, items: [...BASE, 'Logs', 'Diagnostics'] },
    ],
    [
      'player, operator',
      settings({ mode: 'player' }),
      { role: 'Operator' },
      { devToolsAllowed: true, canEditAdvanced: true, items: [...BASE, 'Logs', 'Diagnostics'] },
    ],
    [
      'dev, admin',
      settings({ mode: 'dev' }),
      { role: 'admin' },
      { devToolsAllowed: true, canEditAdvanced: true, items: [...BASE, 'Logs', 'Diagnostics'] },
    ],
    ['loading, no settings', null, null, { devToolsAllowed: false, canEditAdvanced: false, items: BASE }],
  ])('%s', (_name, config, user, expected) => {
    const flags = accessFlags(config, user);
    expect(flags.devToolsAllowed).toBe(expected.devToolsAllowed);
    expect([flags.canSeeLogs, flags.canSeeDiagnostics, flags.canControlServer]).toEqual(
      Array(3).fill(expected.devToolsAllowed),
    );
    expect(flags.canEditAdvanced).toBe(expected.canEditAdvanced);
    expect(visibleItems(flags)).toEqual(expected.items);
  });
});
