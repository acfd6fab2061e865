import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseLogTabs } from '../src/app/logTabs';
import {
  DiagnosticsScreen,
  diagnosticsReport,
  smokeCheckLine,
  type DiagnosticsScreenProps,
} from '../src/screens/DiagnosticsScreen';
import { LogsScreen } from '../src/screens/LogsScreen';
import { SettingsScreen, type SettingsScreenProps } from '../src/screens/SettingsScreen';
import { mount } from './support/dom';
import { SETTINGS } from './support/fakeBridge';

let mounted: ReturnType<typeof mount> | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.restoreAllMocks();
});
const show = (node: preact.ComponentChild) => (mounted = mount(node));

const SECTIONS = [
  '==== R\\logs\\launcher.log ====\nlauncher line\n',
  '==== R\\..\\Orvane_Aion\\Server\\LS\\log\\console.log ====\nlogin line\n',
  '==== R\\..\\Orvane_Aion\\Server\\GS\\log\\console.log ====\ngame line\n',
];

const logs = (mode: string, lines: string[]) => (
  <LogsScreen mode={mode} tabs={parseLogTabs(lines)} onRefresh={vi.fn()} onClearLauncherLog={vi.fn()} />
);

describe('logs page', () => {
  it('shows every tab in dev mode, the launcher tab first', () => {
    const view = show(logs('dev', SECTIONS));
    expect(view.text()).toContain('Логи лаунчера и Aion');
    expect(view.all('.orv-log-tab')).toEqual(['Лаунчер', 'log\\console.log', 'log\\console.log']);
    expect(view.root.querySelector('pre')?.textContent).toBe('launcher line');
  });

  it('a player sees only the launcher tab', () => {
    const view = show(logs('player', SECTIONS));
    expect(view.text()).toContain('Только логи лаунчера');
    expect(view.all('.orv-log-tab')).toEqual(['Лаунчер']);
  });

  it.each([
    ['no sections', []],
    ['no launcher section', [SECTIONS[1]]],
    ['a launcher tab of blank lines', ['==== R\\logs\\launcher.log ====\n  \n\t\n']],
  ])('an empty tab shows the empty box and cannot be copied: %s', (_name, lines) => {
    const view = show(logs('player', lines));
    expect(view.text()).toContain('Логи пока пустые');
    expect(view.text()).toContain('Нажмите «Обновить» после запуска или действия лаунчера.');
    expect(view.button('Копировать').disabled).toBe(true);
    expect(view.root.querySelector('pre')).toBeNull();
  });

  it('switches tabs and falls back to the first tab when a refresh drops the shown one', async () => {
    const view = show(logs('dev', SECTIONS));
    const { act } = await import('preact/test-utils');
    void act(() => (view.root.querySelectorAll('.orv-log-tab')[1] as HTMLButtonElement).click());
    expect(view.root.querySelector('pre')?.textContent).toBe('login line');
    view.rerender(logs('dev', [SECTIONS[0], SECTIONS[2]]));
    expect(view.root.querySelector('.orv-log-tab--active')?.textContent).toBe('Лаунчер');
    expect(view.root.querySelector('pre')?.textContent).toBe('launcher line');
  });

  it('copies the shown text and calls refresh and clear', () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const onRefresh = vi.fn();
    const onClear = vi.fn();
    const view = show(
      <LogsScreen mode="dev" tabs={parseLogTabs(SECTIONS)} onRefresh={onRefresh} onClearLauncherLog={onClear} />,
    );
    view.click('Копировать');
    view.click('Обновить');
    view.click('Очистить лог лаунчера');
    expect(writeText).toHaveBeenCalledWith('launcher line');
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(onClear).toHaveBeenCalledTimes(1);
    // The text stays until the next refresh.
    expect(view.root.querySelector('pre')?.textContent).toBe('launcher line');
    // Without the clipboard interface the selection is copied instead.
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
    const execCommand = vi.fn().mockReturnValue(true);
    Object.defineProperty(document, 'execCommand', { value: execCommand, configurable: true });
    view.click('Копировать');
    expect(execCommand).toHaveBeenCalledWith('copy');
    expect(document.querySelector('textarea')).toBeNull();
  });
});

function diagnosticsProps(changes: Partial<DiagnosticsScreenProps> = {}): DiagnosticsScreenProps {
  return {
    mode: 'dev',
    diagnosticsText: 'report',
    smokeResult: null,
    captureResult: '',
    supportBundlePath: '',
    launcherPaths: null,
    apiHealth: 'Проверка API health еще не выполнялась.',
    onRunApiHealth: vi.fn(),
    onRunApiSmokeTest: vi.fn(),
    onCaptureContracts: vi.fn(),
    onExportSupportBundle: vi.fn(),
    onRunDiagnostics: vi.fn(),
    onRefreshLauncherPaths: vi.fn(),
    onOpenWebsite: vi.fn(),
    ...changes,
  };
}

describe('diagnostics page', () => {
  it.each([
    [
      'full check',
      { name: 'bootstrap', status: 'ok', httpStatus: 200, message: 'fine' },
      '- bootstrap: ok (200) — fine',
    ],
    [
      'status 0 gives no parenthesis',
      { name: 'base', status: 'error', httpStatus: 0, message: 'Timeout' },
      '- base: error — Timeout',
    ],
    ['no status, empty message', { name: 'me', status: 'skipped', message: '' }, '- me: skipped'],
  ])('smoke line: %s', (_name, check, line) => expect(smokeCheckLine(check)).toBe(line));

  it.each([
    [
      'dev',
      'Player-диагностика:\n- API health\n- Состояние auth/bootstrap\n- Версия лаунчера / выбранная игра / доступность launch mode\n\nAPI:\nH\n\nDev-диагностика:\n- Docker / local ports / LS-GS / MariaDB\n- Проверки сети legacy QuorixLauncher\n- Проверка hosts / прав записи\n\nD',
    ],
    [
      'player',
      'Player-диагностика:\n- API health\n- Состояние auth/bootstrap\n- Версия лаунчера / выбранная игра / доступность launch mode\n\nAPI:\nH\n\nDev-диагностика скрыта в режиме Player.',
    ],
  ])('report in mode %s', (mode, text) => expect(diagnosticsReport(mode, 'H', 'D')).toBe(text));

  it('in dev mode offers every tool and shows every result', () => {
    const paths = {
      launcher_root: '/r',
      config_dir: '/r/config',
      launcher_config_path: '/r/config/launcher.config.json',
      session_hint_path: '/r/config/session.hint.json',
      games_config_dir: '/r/config/games',
      logs_dir: '/r/logs',
      contract_samples_dir: '/r/contract-samples',
      support_bundles_dir: '/r/support-bundles',
      api_contract_audit_path: '/r/API_CONTRACT_AUDIT.md',
      shell_setup_path: '/r/SHELL_SETUP.md',
      desktop_alpha_checklist_path: '/r/DESKTOP_ALPHA_CHECKLIST.md',
    };
    const props = diagnosticsProps({
      launcherPaths: paths,
      captureResult: 'Снято 3 endpoint-сэмплов в contract-samples',
      supportBundlePath: '/r/support-bundles/2026',
      smokeResult: {
        apiBaseUrl: 'https://api.test',
        checks: [{ name: 'base', status: 'ok', httpStatus: 200, message: '' }],
      },
    });
    const view = show(<DiagnosticsScreen {...props} />);
    expect(view.labels()).toEqual([
      'Проверить API health',
      'Запустить API smoke test',
      'Открыть сайт',
      'Снять API-контракты',
      'Экспорт support bundle',
      'Запустить Dev-диагностику',
      'Обновить пути лаунчера',
    ]);
    for (const label of view.labels()) view.click(label);
    for (const handler of [
      'onRunApiHealth',
      'onRunApiSmokeTest',
      'onOpenWebsite',
      'onCaptureContracts',
      'onExportSupportBundle',
      'onRunDiagnostics',
      'onRefreshLauncherPaths',
    ] as const) {
      expect(props[handler]).toHaveBeenCalledTimes(1);
    }
    const pathLines = Array.from(
      view.root.querySelectorAll('.orv-box--cyan')[0].querySelectorAll('.orv-path-lines div'),
    ).map((el) => el.textContent);
    expect(pathLines).toHaveLength(11);
    expect(pathLines[0]).toBe('root: /r');
    expect(pathLines[10]).toBe('desktop checklist md: /r/DESKTOP_ALPHA_CHECKLIST.md');
    expect(view.text()).toContain('Снятие контрактов: Снято 3 endpoint-сэмплов в contract-samples');
    expect(view.text()).toContain('Support bundle экспортирован: /r/support-bundles/2026');
    expect(view.text()).toContain('API Smoke Test');
    expect(view.text()).toContain('base: https://api.test');
    expect(view.text()).toContain('- base: ok (200)');
    expect(view.root.querySelector('pre')?.textContent).toBe(diagnosticsReport('dev', props.apiHealth, 'report'));
  });

  it('in player mode offers the two API checks and the site, and hides the paths', () => {
    const view = show(
      <DiagnosticsScreen {...diagnosticsProps({ mode: 'player', launcherPaths: { launcher_root: '/r' } as never })} />,
    );
    expect(view.labels()).toEqual(['Проверить API health', 'Запустить API smoke test', 'Открыть сайт']);
    expect(view.text()).not.toContain('Пути лаунчера');
    expect(view.text()).toContain('Dev-диагностика скрыта в режиме Player.');
  });
});

function settingsProps(changes: Partial<SettingsScreenProps> = {}): SettingsScreenProps {
  return {
    settings: { ...SETTINGS },
    launcherVersion: '0.1.0',
    canEditAdvanced: false,
    canLogout: false,
    onChange: vi.fn(),
    onSave: vi.fn(),
    onReset: vi.fn(),
    onLogout: vi.fn(),
    onRunPreflightInstructions: vi.fn(),
    onOpenShellSetup: vi.fn(),
    ...changes,
  };
}

describe('settings page', () => {
  it.each([
    ['basic', false, false, ['Тема', 'ID активной игры'], ['Сохранить настройки', 'Сбросить']],
    [
      'advanced and signed in',
      true,
      true,
      [
        'Тема',
        'ID активной игры',
        'Окружение',
        'Базовый URL API',
        'Production URL API',
        'Режим',
        'Корень проекта',
        'Папка логов',
      ],
      [
        'Сохранить настройки',
        'Сбросить',
        'Выйти из аккаунта',
        'Открыть preflight-инструкцию',
        'Открыть SHELL_SETUP.md',
      ],
    ],
  ])('%s fields and buttons', (_name, canEditAdvanced, canLogout, labels, buttons) => {
    const view = show(<SettingsScreen {...settingsProps({ canEditAdvanced, canLogout })} />);
    expect(view.all('label')).toEqual(labels);
    expect(view.labels()).toEqual(buttons);
    expect(view.text()).toContain('Версия лаунчера: 0.1.0');
  });

  it('reports each keystroke with its key and shows the settings values', () => {
    const props = settingsProps({ canEditAdvanced: true, canLogout: true });
    const view = show(<SettingsScreen {...props} />);
    const input = view.root.querySelector<HTMLInputElement>('#orv-setting-apiBaseUrl')!;
    expect(input.value).toBe(SETTINGS.apiBaseUrl);
    input.value = 'https://other.test';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    expect(props.onChange).toHaveBeenCalledWith('apiBaseUrl', 'https://other.test');
    for (const label of view.labels()) view.click(label);
    for (const handler of [
      'onSave',
      'onReset',
      'onLogout',
      'onRunPreflightInstructions',
      'onOpenShellSetup',
    ] as const) {
      expect(props[handler]).toHaveBeenCalledTimes(1);
    }
  });
});
