import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ErrorBox } from '../src/app/Frame';
import { LauncherApp } from '../src/app/LauncherApp';
import {
  SETTINGS,
  answer,
  apiFailure,
  envelope,
  installFakeBridge,
  reject,
  settle,
  standardHandlers,
  type FakeBridge,
  type Handler,
} from './support/fakeBridge';

let root: HTMLElement;
let bridge: FakeBridge;

beforeEach(() => {
  root = document.createElement('div');
  document.body.appendChild(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
  bridge?.uninstall();
});

async function start(overrides: Record<string, Handler> = {}) {
  bridge = installFakeBridge(standardHandlers(overrides));
  render(<LauncherApp />, root);
  await settle();
}

const text = () => root.textContent ?? '';
const buttons = () => Array.from(root.querySelectorAll('button'));
function button(label: string): HTMLButtonElement {
  const found = buttons().find((b) => b.textContent?.trim() === label);
  if (!found)
    throw new Error(
      `no button "${label}" in: ${buttons()
        .map((b) => b.textContent)
        .join(' | ')}`,
    );
  return found;
}
async function type(selector: string, value: string) {
  const input = root.querySelector<HTMLInputElement>(selector)!;
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  await settle();
}
async function click(label: string) {
  button(label).click();
  await settle();
}
const navLabels = () => Array.from(root.querySelectorAll('.orv-nav__item')).map((item) => item.textContent);

describe('views', () => {
  it('shows the loading view until the settings arrive, then the login view', async () => {
    bridge = installFakeBridge(standardHandlers());
    const held = bridge.hold('get_launcher_settings');
    render(<LauncherApp />, root);
    const call = await held;
    await settle();
    expect(text()).toBe('Загрузка лаунчера...');
    expect(root.querySelector('.orv-spinner')).not.toBeNull();
    call.answer(SETTINGS);
    await settle();
    expect(text()).toContain('Вход в ORVANE');
    expect(root.querySelector('.orv-sidebar')).toBeNull();
    expect(root.querySelector('.orv-login-view__hint')?.textContent).toBe(
      'Session restore requires persisted auth contract (cookie/token) confirmation',
    );
    // Start-up ran exactly once, even after the re-renders.
    expect(bridge.commands().filter((c) => c === 'get_launcher_settings')).toHaveLength(1);
  });

  it('tells why the loading view stays up when the settings cannot be read', async () => {
    await start({ get_launcher_settings: reject('config parse error: expected value') });
    expect(text()).toContain('config parse error: expected value');
    expect(root.querySelector('.orv-spinner')).toBeNull();
  });

  it('signs in through the form and shows the shell', async () => {
    await start();
    await type('#orv-login-name', 'pilot');
    await type('#orv-login-password', 'pw');
    const held = bridge.hold('orvane_login');
    button('Войти').click();
    const call = await held;
    await settle();
    expect(button('Войти').disabled).toBe(true);
    expect(text()).toContain('Подключение к экосистеме...');
    call.answer(envelope({ user: { username: 'pilot' } }));
    await settle();
    expect(bridge.calls.find((c) => c.command === 'orvane_login')?.args).toEqual({
      emailOrUsername: 'pilot',
      password: 'pw',
      rememberMe: true,
      twoFactorCode: '',
    });
    expect(root.querySelector('.orv-launcher-shell')).not.toBeNull();
    expect(navLabels()).toEqual(['Обзор', 'Библиотека', 'Награды', 'Достижения', 'Профиль', 'Сервер', 'Настройки']);
    expect(button('Играть')).toBeTruthy();
    expect(button('Выйти')).toBeTruthy();
    expect(buttons().some((b) => b.textContent?.startsWith('Режим: '))).toBe(false);
  });

  it('shows the two-factor field, the error line and the offline box', async () => {
    await start({ orvane_login: answer(apiFailure('Нужен код', { twoFactorRequired: true })) });
    expect(root.querySelector('#orv-login-code')).toBeNull();
    await click('Войти');
    expect(root.querySelector('#orv-login-code')?.getAttribute('placeholder')).toBe('6-значный код');
    expect(root.querySelector('.orv-login__error')?.textContent).toBe('Нужен код');

    bridge.on('orvane_login', answer(envelope({})));
    bridge.on('orvane_get_me', answer(apiFailure('expired')));
    bridge.on('orvane_get_bootstrap', answer(apiFailure('API unreachable')));
    await click('Войти');
    expect(root.querySelector('.orv-launcher-shell')).toBeNull();
    expect(text()).toContain('Orvane API недоступен');
    expect(text()).toContain('Нет соединения с ORVANE. Проверьте интернет или попробуйте позже.');
    await click('Открыть сайт');
    expect(bridge.calls.at(-1)).toEqual({ command: 'open_url', args: { url: 'https://api.orvane.test' } });
  });

  it('renders service texts as text, not markup', async () => {
    await start({ orvane_login: answer(apiFailure('<img src=x onerror=alert(1)>')) });
    await click('Войти');
    expect(root.querySelector('img[src="x"]')).toBeNull();
    expect(root.querySelector('.orv-login__error')?.textContent).toBe('<img src=x onerror=alert(1)>');
  });

  it('links to the site derived from the API base URL', async () => {
    await start({ get_launcher_settings: answer({ ...SETTINGS, apiBaseUrl: 'orvane.test/' }) });
    const links = Array.from(root.querySelectorAll('a')).map((a) => [
      a.textContent,
      a.getAttribute('href'),
      a.getAttribute('rel'),
    ]);
    expect(links).toEqual([
      ['Создать аккаунт', 'https://orvane.test/register', 'noopener noreferrer'],
      ['Забыли пароль?', 'https://orvane.test/forgot-password', 'noopener noreferrer'],
    ]);
  });

  it('offers dev mode only to dev-tool users', async () => {
    await start();
    expect(text()).toContain('Войдите через ORVANE, чтобы синхронизировать профиль, награды и игровой прогресс.');
    expect(buttons().some((b) => b.textContent === 'Продолжить в Dev Mode')).toBe(false);
    render(null, root);
    bridge.uninstall();

    await start({ get_launcher_settings: answer({ ...SETTINGS, devToolsEnabled: true }) });
    await click('Продолжить в Dev Mode');
    expect(root.querySelector('.orv-launcher-shell')).not.toBeNull();
    expect(text()).toContain('DEV');
    expect(text()).toContain('Orvane: вход не выполнен (допустимо в Dev Mode)');
  });
});

describe('shell in dev mode', () => {
  const dev = { get_launcher_settings: answer({ ...SETTINGS, mode: 'dev' }) };

  it('runs the automatic checks and shows the dev frame', async () => {
    await start(dev);
    expect(bridge.commands()).toContain('check_game_status');
    expect(navLabels()).toEqual([
      'Обзор',
      'Библиотека',
      'Награды',
      'Достижения',
      'Профиль',
      'Сервер',
      'Настройки',
      'Логи',
      'Диагностика',
    ]);
    expect(button('Режим: DEV')).toBeTruthy();
    expect(button('Запустить Aion локально')).toBeTruthy();
    expect(button('Старый QuorixLauncher')).toBeTruthy();
    expect(root.querySelector('.orv-topbar__api')?.textContent).toBe(
      'API: https://api.orvane.test · режим: Dev Local Mode · статус: unauthenticated',
    );
    expect(root.querySelector('.orv-badge--cyan')?.textContent).toBe('development');
  });

  it('loads the launcher paths on the Diagnostics page and sends the user home when access goes', async () => {
    await start(dev);
    await click('Диагностика');
    expect(bridge.commands()).toContain('get_launcher_resolved_paths');
    expect(root.querySelector('.orv-nav__item--active')?.textContent).toBe('Диагностика');

    await click('Режим: DEV');
    expect(bridge.calls.slice(-2).map((c) => c.command)).toEqual(['set_launcher_mode', 'update_launcher_settings']);
    // Player mode signed out: the login view; the page went back home.
    expect(text()).toContain('Вход в ORVANE');
    bridge.on('orvane_login', answer(envelope({})));
    await click('Войти');
    expect(root.querySelector('.orv-nav__item--active')?.textContent).toBe('Обзор');
  });

  it('keeps the shell when signing out in dev mode', async () => {
    await start({ ...dev, get_launcher_settings: answer({ ...SETTINGS, mode: 'player' }) });
    bridge.on('orvane_get_me', answer(envelope({ user: { role: 'admin' } })));
    await type('#orv-login-name', 'pilot');
    await click('Войти');
    expect(root.querySelector('.orv-topbar__api')?.textContent).toBe(
      'API: https://api.orvane.test · режим: Player Mode · статус: bootstrap_loaded',
    );
    await click('Режим: PLAYER');
    expect(bridge.calls.filter((c) => c.command === 'set_launcher_mode').map((c) => c.args)).toEqual([{ mode: 'dev' }]);
    await click('Выйти');
    expect(root.querySelector('.orv-launcher-shell')).not.toBeNull();
    expect(text()).toContain('Orvane: вход не выполнен (допустимо в Dev Mode)');
    expect(buttons().some((b) => b.textContent === 'Выйти')).toBe(false);
  });

  it('shows the offline status in the top bar after a failed bootstrap load', async () => {
    await start({
      orvane_get_me: answer(envelope({ user: { username: 'pilot', role: 'admin' } })),
      orvane_get_bootstrap: answer(apiFailure('API unreachable')),
    });
    await type('#orv-login-name', 'pilot');
    await click('Войти');
    expect(root.querySelector('.orv-topbar__api')?.textContent).toBe(
      'API: https://api.orvane.test · режим: Player Mode · статус: Offline/Fallback',
    );
  });

  it('shows the login view after signing out in player mode', async () => {
    await start();
    await click('Войти');
    expect(root.querySelector('.orv-launcher-shell')).not.toBeNull();
    await click('Выйти');
    expect(text()).toContain('Вход в ORVANE');
    expect(root.querySelector('.orv-login-view__hint')?.textContent).toBe('Выполните вход');
    expect((root.querySelector('#orv-login-name') as HTMLInputElement).value).toBe('');
  });
});

describe('a game list that cannot be read', () => {
  const reason = 'expected `,` or `}` at line 3 column 3';
  const unreadable = { list_games: reject(reason) };
  const pageMessage = () => root.querySelector('.orv-page .orv-alert')?.textContent;

  const dev = { ...unreadable, get_launcher_settings: answer({ ...SETTINGS, mode: 'dev' }) };

  it.each<[string, string, Record<string, Handler>]>([
    ['player', 'Играть', unreadable],
    ['dev', 'Запустить Aion локально', dev],
    ['dev', 'Старый QuorixLauncher', dev],
  ])('says why on Home, in the library and from the launch buttons (%s, "%s")', async (mode, launch, overrides) => {
    await start(overrides);
    if (mode === 'player') {
      // The session steps ran after the refusal: the login view has its line.
      expect(root.querySelector('.orv-login-view__hint')?.textContent).toBe(
        'Session restore requires persisted auth contract (cookie/token) confirmation',
      );
      await click('Войти');
    }
    expect(pageMessage()).toBe(`Сообщение лаунчера${reason}`);
    expect(root.querySelector('.orv-error-box')).toBeNull();

    const sent = bridge.calls.length;
    await click(launch);
    expect(bridge.calls.slice(sent)).toEqual([]);
    expect(root.querySelector('.orv-error-box')?.textContent).toBe(`Сообщение лаунчера${reason}`);

    await click('Библиотека');
    expect(pageMessage()).toBe(`Сообщение лаунчера${reason}`);
    expect(root.querySelectorAll('.orv-game-card')).toHaveLength(0);
    expect(text()).toContain('Скоро больше игр');
  });
});

describe('one click, one game', () => {
  const dev = { get_launcher_settings: answer({ ...SETTINGS, mode: 'dev' }) };
  const launches = () => bridge.commands().filter((command) => command === 'launch_game').length;
  const twice = (button: HTMLButtonElement) => {
    // Both before the page draws again, as a double click arrives.
    button.click();
    button.click();
  };
  const inPage = (css: string, label: string) =>
    Array.from(root.querySelectorAll<HTMLButtonElement>(css)).find((b) => b.textContent === label)!;

  const local = 'Запустить Aion локально';
  it.each<[string, Record<string, Handler>, string, string, string]>([
    ['"Играть" on Home', {}, '', '.orv-page button', 'Играть'],
    ['"Играть" on a game card', {}, 'Библиотека', '.orv-game-card button', 'Играть'],
    ['the local launch of the top bar', dev, '', '.orv-topbar button', local],
    ['the local launch of the dev block', dev, '', '.orv-dev-block button', local],
  ])('%s twice starts one client', async (_name, overrides, page, css, label) => {
    await start({
      ...overrides,
      orvane_create_launch_token: answer(envelope({ token: 'tok-1' })),
      check_game_client_config: answer([{ key: 'clientLauncher', ok: true }]),
      launch_game: answer('started'),
    });
    if (root.querySelector('#orv-login-name')) await click('Войти');
    if (page !== '') await click(page);
    twice(inPage(css, label));
    await settle();
    expect(launches()).toBe(1);
    expect(root.querySelector('.orv-error-box')).toBeNull();
    // Once it has ended the button starts again.
    inPage(css, label).click();
    await settle();
    expect(launches()).toBe(2);
  });
});

describe('the offline box', () => {
  const unreachable = (message: string) => answer({ ok: false, error: { kind: 'NetworkError', message } });

  it('"Повторить" tries the service again until it answers, then lets the player in', async () => {
    await start({
      orvane_get_me: unreachable('Orvane API unreachable'),
      orvane_get_bootstrap: unreachable('Orvane API unreachable'),
    });
    await click('Войти');
    expect(text()).toContain('Orvane API недоступен');
    expect(root.querySelector('.orv-login__error')?.textContent).toBe('Orvane API unreachable');

    bridge.on('orvane_get_me', unreachable('still unreachable'));
    const sent = bridge.calls.length;
    await click('Повторить');
    expect(bridge.commands().slice(sent)).toEqual(['orvane_get_me']);
    expect(text()).toContain('Orvane API недоступен');
    expect(root.querySelector('.orv-login__error')?.textContent).toBe('still unreachable');

    bridge.on('orvane_get_me', answer(envelope({ user: { username: 'pilot', role: 'user' } })));
    bridge.on('orvane_get_bootstrap', answer(envelope({ user: { username: 'pilot' }, status: {} })));
    await click('Повторить');
    expect(root.querySelector('.orv-launcher-shell')).not.toBeNull();
    expect(text()).toContain('пользователь: pilot');
    expect(text()).toContain('Подключен');
    expect(root.querySelector('.orv-error-box')).toBeNull();
    expect(bridge.commands()).not.toContain('api_health_check');
  });
});

describe('error box fix row', () => {
  const renderBox = (failedCheckIndex: number | null, showFixes = true, message = 'Aion checks failed') => {
    const calls: string[] = [];
    render(
      <ErrorBox
        message={message}
        showFixes={showFixes}
        failedCheckIndex={failedCheckIndex}
        onAction={(id) => calls.push(id)}
        onFixConfig={() => calls.push('fixConfig')}
        onRefreshStatus={() => calls.push('refresh')}
      />,
      root,
    );
    return calls;
  };

  it.each([
    [0, ['Запустить БД', 'Обновить проверки'], 'startDatabase'],
    [1, ['Запустить Login Server', 'Обновить проверки'], 'startLogin'],
    [2, ['Запустить Game Server', 'Обновить проверки'], 'startGame'],
    [3, ['Запустить Game Server', 'Обновить проверки'], 'startGame'],
    [4, ['Исправить config.ini', 'Обновить проверки'], 'fixConfig'],
    [5, ['Обновить проверки'], 'refresh'],
    [6, ['Обновить проверки'], 'refresh'],
  ])('position %i', (index, labels, firstAction) => {
    const calls = renderBox(index);
    expect(root.querySelector('.orv-alert__title')?.textContent).toBe('Сообщение лаунчера');
    expect(buttons().map((b) => b.textContent)).toEqual(labels);
    buttons()[0].click();
    expect(calls).toEqual([firstAction]);
  });

  it.each([
    ['no failed check', null, true, 'x'],
    ['not allowed', 2, false, 'x'],
  ])('no fixes: %s', (_name, index, show, message) => {
    renderBox(index, show, message);
    expect(buttons()).toEqual([]);
  });

  it('shows nothing without a message', () => {
    renderBox(0, true, '');
    expect(root.innerHTML).toBe('');
  });
});
