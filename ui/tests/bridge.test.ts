import { afterEach, describe, expect, it } from 'vitest';
import {
  callApi,
  normalizeApiError,
  normalizeEnvelope,
  normalizeLaunchToken,
  pickLaunchToken,
  platformApi,
  sessionStoreSecure,
  unwrapUser,
  updateLauncherSettings,
} from '../src/bridge/api';
import { DEFAULT_SITE_URL, forgotPasswordUrl, registerUrl, siteBase, trimTrailingSlashes } from '../src/models/site';
import { answer, installFakeBridge, reject, type FakeBridge } from './support/fakeBridge';

const unknownError = { kind: 'Unknown', message: 'Unknown API error', twoFactorRequired: false };

describe('normalizeEnvelope', () => {
  it.each([
    [
      'null',
      null,
      {
        ok: false,
        error: { kind: 'ContractMismatch', message: 'Invalid response envelope', twoFactorRequired: false },
      },
    ],
    [
      'a text',
      'ok',
      {
        ok: false,
        error: { kind: 'ContractMismatch', message: 'Invalid response envelope', twoFactorRequired: false },
      },
    ],
    [
      'a number',
      1,
      {
        ok: false,
        error: { kind: 'ContractMismatch', message: 'Invalid response envelope', twoFactorRequired: false },
      },
    ],
    [
      'a list',
      [true],
      {
        ok: false,
        error: { kind: 'ContractMismatch', message: 'Invalid response envelope', twoFactorRequired: false },
      },
    ],
    [
      'plain success with meta',
      { ok: true, data: { a: 1 }, meta: { status: 200 } },
      { ok: true, data: { a: 1 }, meta: { status: 200 } },
    ],
    ['success with null meta', { ok: true, data: 5, meta: null }, { ok: true, data: 5 }],
    ['success without data', { ok: true }, { ok: true }],
    [
      'nested without data',
      { ok: true, data: { ok: true, user: { id: 1 } }, meta: { status: 200 } },
      { ok: true, data: { user: { id: 1 } } },
    ],
    ['nested with data', { ok: true, data: { ok: true, data: 'X' }, meta: { status: 201 } }, { ok: true, data: 'X' }],
    [
      'nested keeps inner meta',
      { ok: true, data: { ok: true, data: 1, meta: { m: 1 } }, meta: { o: 1 } },
      { ok: true, data: 1, meta: { m: 1 } },
    ],
    [
      'inner ok not exactly true stays data',
      { ok: true, data: { ok: 'true', v: 1 } },
      { ok: true, data: { ok: 'true', v: 1 } },
    ],
    ['ok as text', { ok: 'true', data: 1 }, { ok: false, error: unknownError }],
    ['ok false without error', { ok: false }, { ok: false, error: unknownError }],
    ['ok absent', { data: 1 }, { ok: false, error: unknownError }],
    [
      'empty error',
      { ok: false, error: {} },
      { ok: false, error: { kind: 'Unknown', message: 'API request failed', twoFactorRequired: false } },
    ],
  ])('%s', (_name, input, expected) => {
    expect(normalizeEnvelope(input)).toEqual(expected);
  });
});

describe('normalizeApiError', () => {
  it.each([
    ['not an object', 'boom', unknownError],
    [
      'full error',
      { kind: 'Timeout', message: 'late', status: 504, details: 'x' },
      { kind: 'Timeout', message: 'late', status: 504, details: 'x', twoFactorRequired: false },
    ],
    [
      'status as text is dropped',
      { kind: 'HttpError', message: 'm', status: '500' },
      { kind: 'HttpError', message: 'm', twoFactorRequired: false },
    ],
    [
      'details not a text is dropped',
      { kind: 'HttpError', message: 'm', details: { a: 1 } },
      { kind: 'HttpError', message: 'm', twoFactorRequired: false },
    ],
    [
      'two-factor true',
      { kind: 'Unauthorized', message: 'code', twoFactorRequired: true },
      { kind: 'Unauthorized', message: 'code', twoFactorRequired: true },
    ],
    [
      'two-factor as text',
      { kind: 'Unauthorized', message: 'code', twoFactorRequired: 'true' },
      { kind: 'Unauthorized', message: 'code', twoFactorRequired: false },
    ],
    [
      'null kind and message',
      { kind: null, message: null },
      { kind: 'Unknown', message: 'API request failed', twoFactorRequired: false },
    ],
  ])('%s', (_name, input, expected) => {
    expect(normalizeApiError(input)).toEqual(expected);
  });
});

describe('unwrapUser', () => {
  it.each([
    ['null', null, {}],
    ['a text', 'bob', {}],
    ['a list', [1], {}],
    ['wrapped user', { user: { id: 1 }, other: 2 }, { id: 1 }],
    ['null user', { user: null, id: 2 }, { user: null, id: 2 }],
    ['bare user', { id: 3 }, { id: 3 }],
  ])('%s', (_name, input, expected) => {
    expect(unwrapUser(input)).toEqual(expected);
  });
});

describe('normalizeLaunchToken and pickLaunchToken', () => {
  it.each([
    ['not an object', 'tok', {}],
    [
      'all fields',
      { token: 't', launchToken: 'l', expiresAt: 'e', expiresIn: 60, launchId: 'i', status: 's', extra: 1 },
      { token: 't', launchToken: 'l', expiresAt: 'e', expiresIn: 60, launchId: 'i', status: 's' },
    ],
    ['nulls are absent', { token: null, launchToken: 'l' }, { launchToken: 'l' }],
    ['expiresIn only as number', { token: '', expiresIn: '60' }, { token: '' }],
  ])('%s', (_name, input, expected) => {
    expect(normalizeLaunchToken(input)).toEqual(expected);
  });

  it('copies the six fields and gives an empty record without info', () => {
    expect(pickLaunchToken(undefined)).toEqual({});
    expect(pickLaunchToken({ token: 'a', expiresIn: 3 })).toEqual({ token: 'a', expiresIn: 3 });
  });
});

describe('siteBase and the site addresses', () => {
  it.each([
    ['blank host with slashes', '  orvane.test///  ', 'https://orvane.test'],
    ['capital scheme keeps its case', 'HTTPS://Api.Orvane.Test/', 'HTTPS://Api.Orvane.Test'],
    ['http kept', 'http://127.0.0.1:8080/', 'http://127.0.0.1:8080'],
    ['path kept', 'https://orvane.test/base/', 'https://orvane.test/base'],
    ['empty', '', DEFAULT_SITE_URL],
    ['blank', '   ', DEFAULT_SITE_URL],
    ['null', null, DEFAULT_SITE_URL],
  ])('%s', (_name, input, expected) => {
    expect(siteBase(input)).toBe(expected);
  });

  it('appends the login links after any path', () => {
    expect(registerUrl('https://orvane.test/base/')).toBe('https://orvane.test/base/register');
    expect(forgotPasswordUrl('orvane.test')).toBe('https://orvane.test/forgot-password');
    expect(trimTrailingSlashes('a//')).toBe('a');
    expect(DEFAULT_SITE_URL).toBe('https://orvane.example');
  });
});

describe('callApi and the command wrappers', () => {
  let bridge: FakeBridge;
  afterEach(() => bridge.uninstall());

  it('turns a rejected command into a NetworkError result', async () => {
    bridge = installFakeBridge({
      orvane_api_smoke_test: reject('orvane_api_smoke_test доступно только в Dev/Admin Mode'),
    });
    expect(await callApi('orvane_api_smoke_test')).toEqual({
      ok: false,
      error: { kind: 'NetworkError', message: 'Command execution failed', twoFactorRequired: false },
    });
  });

  it('fails without a bridge instead of throwing', async () => {
    bridge = installFakeBridge();
    bridge.uninstall();
    expect(await callApi('orvane_get_me')).toEqual({
      ok: false,
      error: { kind: 'NetworkError', message: 'Command execution failed', twoFactorRequired: false },
    });
  });

  it('sends the argument keys and transforms only successful data', async () => {
    bridge = installFakeBridge({
      orvane_login: answer({ ok: true, data: { user: { id: 7 } }, meta: { status: 200 } }),
      orvane_get_me: answer({ ok: true, data: null }),
      orvane_create_launch_token: answer({ ok: true, data: { token: 'T', expiresIn: 'soon' } }),
      orvane_get_game_link_status: answer({
        ok: false,
        error: { kind: 'Unauthorized', message: 'Требуется вход', status: 401 },
      }),
      session_store_secure: answer({}),
      update_launcher_settings: answer({}),
    });
    expect(await platformApi.login('pilot', 'secret', false, '')).toEqual({
      ok: true,
      data: { id: 7 },
      meta: { status: 200 },
    });
    expect(await platformApi.getMe()).toEqual({ ok: true, data: {} });
    expect(await platformApi.createLaunchToken('aion35')).toEqual({ ok: true, data: { token: 'T' } });
    expect(await platformApi.getGameLinkStatus()).toEqual({
      ok: false,
      error: { kind: 'Unauthorized', message: 'Требуется вход', status: 401, twoFactorRequired: false },
    });
    await sessionStoreSecure(false, 'pilot');
    await updateLauncherSettings({ mode: 'dev' });
    expect(bridge.calls).toEqual([
      {
        command: 'orvane_login',
        args: { emailOrUsername: 'pilot', password: 'secret', rememberMe: false, twoFactorCode: '' },
      },
      { command: 'orvane_get_me', args: {} },
      { command: 'orvane_create_launch_token', args: { gameId: 'aion35' } },
      { command: 'orvane_get_game_link_status', args: {} },
      { command: 'session_store_secure', args: { rememberMe: false, loginHint: 'pilot' } },
      { command: 'update_launcher_settings', args: { partialSettings: { mode: 'dev' } } },
    ]);
  });

  it('passes a plain command rejection through unchanged', async () => {
    bridge = installFakeBridge({ update_launcher_settings: reject('mode is locked in production') });
    await expect(updateLauncherSettings({ mode: 'dev' })).rejects.toBe('mode is locked in production');
  });
});
