import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { LauncherApp } from '../src/app/LauncherApp';
import {
  AION,
  SETTINGS,
  answer,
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

const SECOND = {
  id: 'coming-soon-1',
  title: 'Second',
  status: 'soon',
  clientLaunchModes: [{ id: 'secondary', primary: true }],
};

async function startDev(overrides: Record<string, Handler> = {}) {
  bridge = installFakeBridge(
    standardHandlers({
      get_launcher_settings: answer({ ...SETTINGS, mode: 'dev' }),
      list_games: answer([AION, SECOND]),
      inspect_launch_mode: answer({ exe_exists: true, cwd_exists: true }),
      launch_game: answer('Aion launch started via officialRootLauncher'),
      read_game_logs: answer(['==== R\\logs\\launcher.log ====\nhello\n', '==== R\\A\\log\\console.log ====\nls\n']),
      fix_game_client_config: reject('Автоисправление отключено'),
      open_project_path: answer(null),
      ...overrides,
    }),
  );
  render(<LauncherApp />, root);
  await settle();
}

const text = () => root.textContent ?? '';
function button(label: string, scope: ParentNode = root): HTMLButtonElement {
  const found = Array.from(scope.querySelectorAll('button')).find((b) => b.textContent?.trim() === label);
  if (!found) throw new Error(`no button "${label}"`);
  return found;
}
async function click(label: string, scope: ParentNode = root) {
  button(label, scope).click();
  await settle();
}
const nav = (label: string) => click(label, root.querySelector('.orv-nav')!);
const pageTitle = () => root.querySelector('.orv-page h1')?.textContent;

describe('shell pages', () => {
  it('every navigation entry opens its page', async () => {
    await startDev();
    const titles: Array<[string, string]> = [
      ['Обзор', 'ORVANE'],
      ['Библиотека', 'Игры'],
      ['Награды', 'Награды'],
      ['Достижения', 'Достижения'],
      ['Профиль', 'Профиль'],
      ['Сервер', 'Сервер'],
      ['Настройки', 'Настройки'],
      ['Логи', 'Логи'],
      ['Диагностика', 'Диагностика'],
    ];
    for (const [label, title] of titles) {
      await nav(label);
      expect(pageTitle()).toBe(title);
    }
  });

  it('a game card starts its own game with its primary mode and selects it', async () => {
    await startDev();
    await nav('Библиотека');
    const cards = root.querySelectorAll('.orv-game-card');
    await click('Играть', cards[1]);
    const launch = bridge.calls.find((call) => call.command === 'launch_game');
    expect(launch?.args).toEqual({ gameId: 'coming-soon-1', launchModeId: 'secondary' });
    await click('Детали', root.querySelectorAll('.orv-game-card')[1]);
    expect(pageTitle()).toBe('Second');
  });

  it('a dev launch stopped by a check shows its message and the fix row', async () => {
    await startDev({
      check_game_status: answer({
        game_id: 'aion35',
        mode: 'dev',
        checks: [{ key: 'serverHost', ok: false, message: 'Aion host: :2106' }],
      }),
    });
    await click('Запустить Aion локально', root.querySelector('.orv-topbar')!);
    expect(root.querySelector('.orv-alert')?.textContent).toContain('Aion host: :2106');
    expect(root.querySelector('.orv-fix-row')?.textContent).toBe('Запустить Login ServerОбновить проверки');
    expect(bridge.commands()).not.toContain('launch_game');
    expect(root.querySelector('.orv-spinner')).toBeNull();
  });

  it('shows the running step and leaves nothing hanging when the start is refused', async () => {
    await startDev();
    const held = bridge.hold('launch_game');
    button('Запустить Aion локально', root.querySelector('.orv-topbar')!).click();
    const call = await held;
    await settle();
    expect(root.querySelector('.orv-topbar .orv-spinner')?.textContent).toBe('Локальный dev запуск: Запуск Aion');
    expect(Array.from(root.querySelectorAll('.orv-step')).map((step) => step.className.split(' ')[1])).toEqual([
      ...Array<string>(7).fill('orv-step--done'),
      'orv-step--active',
    ]);
    call.reject('exe not found: /c/aion.bin');
    await settle();
    expect(root.querySelector('.orv-spinner')).toBeNull();
    expect(root.querySelector('.orv-steps')).toBeNull();
    expect(root.querySelector('.orv-alert')?.textContent).toContain('exe not found: /c/aion.bin');
  });

  it('game detail tools send their commands for the selected game', async () => {
    await startDev();
    await nav('Библиотека');
    await click('Управление', root.querySelectorAll('.orv-game-card')[0]);
    expect(pageTitle()).toBe('Aion');
    await click('Исправить config.ini');
    await click('Открыть логи');
    await click('Открыть план замены');
    const sent = bridge.calls.filter((call) => ['fix_game_client_config', 'open_project_path'].includes(call.command));
    expect(sent.map((call) => [call.command, call.args])).toEqual([
      ['fix_game_client_config', { gameId: 'aion35' }],
      ['open_project_path', { pathKey: 'launcherLogs' }],
      ['open_project_path', { pathKey: 'aionReplacementPlan' }],
    ]);
    const select = root.querySelector('select')!;
    select.value = 'legacyQuorixLauncher';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await settle();
    await click('Запустить Aion локально', root.querySelector('.orv-page')!);
    expect(bridge.calls.filter((call) => call.command === 'launch_game').map((call) => call.args.launchModeId)).toEqual(
      ['legacyQuorixLauncher'],
    );
  });

  it('the logs page loads on "Обновить" and shows the tabs', async () => {
    await startDev();
    await nav('Логи');
    expect(text()).toContain('Логи пока пустые');
    expect(bridge.commands()).not.toContain('read_game_logs');
    await click('Обновить');
    expect(bridge.calls.find((call) => call.command === 'read_game_logs')?.args).toEqual({
      gameId: 'aion35',
      lines: 100,
    });
    expect(Array.from(root.querySelectorAll('.orv-log-tab')).map((tab) => tab.textContent)).toEqual([
      'Лаунчер',
      'log\\console.log',
    ]);
    expect(root.querySelector('pre')?.textContent).toBe('hello');
  });

  it('the settings page edits, saves the whole record and offers sign-out only to a signed-in user', async () => {
    await startDev();
    await nav('Настройки');
    expect(text()).not.toContain('Выйти из аккаунта');
    const input = root.querySelector<HTMLInputElement>('#orv-setting-theme')!;
    input.value = 'light';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await settle();
    await click('Сохранить настройки');
    const update = bridge.calls.filter((call) => call.command === 'update_launcher_settings').pop();
    expect(update?.args).toEqual({ partialSettings: { ...SETTINGS, mode: 'dev', theme: 'light' } });
  });

  it('the profile page of a signed-in player creates a link code and shows it', async () => {
    let created = false;
    bridge = installFakeBridge(
      standardHandlers({
        orvane_create_game_link_code: () => {
          created = true;
          return answer(envelope({ code: 'C0DE' }));
        },
        orvane_get_game_link_status: () =>
          answer(
            envelope(created ? { linked: false, activeCode: { code: 'C0DE', expiresAt: 'soon' } } : { linked: false }),
          ),
      }),
    );
    render(<LauncherApp />, root);
    await settle();
    (root.querySelector('#orv-login-name') as HTMLInputElement).value = 'pilot';
    await click('Войти');
    await nav('Профиль');
    expect(text()).toContain('Игровой аккаунт ещё не привязан.');
    await click('Создать код привязки');
    expect(text()).toContain('Код привязки: C0DE');
    expect(text()).toContain('Истекает: soon');
  });
});
