import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GameEntry, GameStatusResult } from '../src/bridge/types';
import { buildBootstrapModel } from '../src/models/bootstrap';
import { checkOk, textField } from '../src/screens/fields';
import { GameDetailScreen, type GameDetailScreenProps } from '../src/screens/GameDetailScreen';
import { GamesScreen } from '../src/screens/GamesScreen';
import { HomeScreen, type HomeScreenProps } from '../src/screens/HomeScreen';
import { mount } from './support/dom';
import { answer, installFakeBridge, reject, settle, type FakeBridge } from './support/fakeBridge';

let mounted: ReturnType<typeof mount> | null = null;
let bridge: FakeBridge | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  bridge?.uninstall();
  bridge = null;
});
const show = (node: preact.ComponentChild) => (mounted = mount(node));

const status = (...checks: Array<[string, boolean]>): GameStatusResult => ({
  checks: checks.map(([key, ok]) => ({ key, ok, message: key })),
});

function homeProps(changes: Partial<HomeScreenProps> = {}): HomeScreenProps {
  return {
    gameTitle: 'Aion',
    model: buildBootstrapModel(null),
    onPlay: vi.fn(),
    isDev: false,
    isPlatformConnected: false,
    lastLaunchNote: '',
    status: null,
    onRefreshLocalStatus: vi.fn(),
    onLocalAction: vi.fn(),
    onDevPlay: vi.fn(),
    ...changes,
  };
}

describe('field readers', () => {
  it.each([
    ['no status', null, 'loginPort', false],
    ['no such check', status(['gamePort', true]), 'loginPort', false],
    ['first match counts', status(['loginPort', false], ['loginPort', true]), 'loginPort', false],
    ['passing check', status(['loginPort', true]), 'loginPort', true],
  ])('checkOk: %s', (_name, value, key, ok) => expect(checkOk(value, key)).toBe(ok));

  it.each([
    ['text', { title: ' Hi ' }, ' Hi '],
    ['blank text', { title: '   ' }, undefined],
    ['number', { title: 5 }, undefined],
    ['not an object', 'title', undefined],
    ['missing', {}, undefined],
  ])('textField: %s', (_name, item, expected) => expect(textField(item, 'title')).toBe(expected));
});

describe('home page', () => {
  it('in dev mode without a status shows every local check as not ready', () => {
    const view = show(<HomeScreen {...homeProps({ isDev: true })} />);
    expect(view.all('.orv-mini-panel .orv-pill')).toEqual(['3316', '2106', '9014', '7777']);
    expect(
      Array.from(view.root.querySelectorAll('.orv-mini-panel .orv-pill')).every((pill) =>
        pill.classList.contains('orv-pill--offline'),
      ),
    ).toBe(true);
    expect(view.text()).toContain('config.ini: исправить');
    expect(view.text()).toContain('cc.ini: отсутствует');
    expect(view.text()).toContain('Не обязателен (Dev)');
    expect(view.text()).toContain(
      'В Dev Mode платформенный API не подключается: логин ORVANE, bootstrap и launch token не требуются для локального запуска.',
    );
    expect(view.text()).toContain('Bootstrap загружен с предупреждениями: Bootstrap is missing: fallback preview');
    expect(view.text()).toContain(
      'Local Aion Dev Session: платформенный API опционален, локальные проверки доступны прямо из лаунчера.',
    );
    expect(view.text()).toContain('Профиль станет доступен после входа в ORVANE.');
    expect(view.labels()[0]).toBe('Запустить Aion локально');
  });

  it('reads the local checks by key', () => {
    const view = show(
      <HomeScreen
        {...homeProps({
          isDev: true,
          status: status(['loginPort', true], ['clientConfig', true], ['countryConfig', true]),
        })}
      />,
    );
    const pills = Array.from(view.root.querySelectorAll('.orv-mini-panel .orv-pill')).map((pill) => pill.className);
    expect(pills).toEqual([
      'orv-pill orv-pill--offline',
      'orv-pill orv-pill--online',
      'orv-pill orv-pill--offline',
      'orv-pill orv-pill--offline',
    ]);
    expect(view.text()).toContain('config.ini: ok');
    expect(view.text()).toContain('cc.ini: ok');
  });

  it('a player without connection sees the danger note and no dev block', () => {
    const view = show(<HomeScreen {...homeProps()} />);
    expect(view.text()).toContain('Нет соединения с ORVANE. Проверьте подключение и повторите вход.');
    expect(view.text()).toContain('Нет соединения');
    expect(view.text()).not.toContain('Local Aion Dev Session');
    expect(view.text()).not.toContain('Bootstrap загружен');
    expect(view.text()).toContain('Текущая игра: Aion');
    expect(view.labels()).toEqual(['Играть']);
  });

  it.each([
    ['ONLINE', 'online'],
    ['online', 'online'],
    ['MAINTENANCE', 'starting'],
    ['maintenance', 'offline'],
    [42, 'offline'],
  ])('server status %s gives the pill %s', (serverStatus, pill) => {
    const model = buildBootstrapModel({ status: { serverStatus } });
    const view = show(<HomeScreen {...homeProps({ model, isPlatformConnected: true })} />);
    const card = Array.from(view.root.querySelectorAll('.orv-stat-card')).find((el) =>
      el.textContent?.includes('ORVANE RU / RU-1'),
    )!;
    expect(card.querySelector('.orv-pill')!.textContent).toBe(pill);
  });

  it('the minimum-version card turns red on a forced update', () => {
    const view = show(
      <HomeScreen
        {...homeProps({ model: buildBootstrapModel({ status: { forceUpdate: true, minVersion: '0.2.0' } }) })}
      />,
    );
    const card = Array.from(view.root.querySelectorAll('.orv-stat-card')).find((el) =>
      el.textContent?.includes('Минимальная версия'),
    )!;
    expect(card.textContent).toContain('0.2.0');
    expect(card.querySelector('.orv-pill')!.textContent).toBe('error');
  });

  it.each<[string, unknown[], string[]]>([
    [
      'placeholders for an empty list',
      [],
      [
        'Новости Orvane скоро появятсяПодробности доступны на сайте ORVANE.',
        'Сезонные события уже идутПодробности доступны на сайте ORVANE.',
      ],
    ],
    ['texts one per box', ['first', 'second'], ['first', 'second']],
    [
      'excerpt, then category, then the default',
      [{ title: 'A', excerpt: 'ex', category: 'cat' }, { title: '  ', category: 'cat' }, { title: 7 }],
      ['Aex', 'Новость ORVANEcat', 'Новость ORVANEПодробности доступны на сайте ORVANE.'],
    ],
  ])('news: %s', (_name, news, boxes) => {
    const view = show(<HomeScreen {...homeProps({ model: buildBootstrapModel({ news }) })} />);
    expect(view.all('.orv-news-item')).toEqual(boxes);
  });

  it('shows service text as text, never as markup', () => {
    const model = buildBootstrapModel({
      news: [{ title: '<img src=x onerror=alert(1)>' }],
      user: { username: '<b>x</b>' },
    });
    const view = show(<HomeScreen {...homeProps({ model })} />);
    expect(view.root.querySelector('img')).toBeNull();
    expect(view.root.querySelector('b')).toBeNull();
    expect(view.text()).toContain('<img src=x onerror=alert(1)>');
    expect(view.text()).toContain('пользователь: <b>x</b>');
  });

  it('the dev buttons send their action ids', () => {
    const props = homeProps({ isDev: true, lastLaunchNote: 'Aion запущен через officialRootLauncher' });
    const view = show(<HomeScreen {...props} />);
    for (const label of ['Запустить БД', 'Запустить Login Server', 'Запустить Game Server', 'Остановить Java'])
      view.click(label);
    expect(vi.mocked(props.onLocalAction).mock.calls.map((call) => call[0])).toEqual([
      'startDatabase',
      'startLogin',
      'startGame',
      'stopJava',
    ]);
    view.click('Проверить client config');
    view.click('Обновить локальный статус');
    expect(props.onRefreshLocalStatus).toHaveBeenCalledTimes(2);
    expect(view.text()).toContain('Aion запущен через officialRootLauncher');
  });

  it('counts rewards and achievements', () => {
    const view = show(
      <HomeScreen {...homeProps({ model: buildBootstrapModel({ rewards: [1, 2], achievements: [1] }) })} />,
    );
    expect(view.text()).toContain('награды: 2');
    expect(view.text()).toContain('достижения: 1');
  });
});

const AION: GameEntry = {
  id: 'aion35',
  title: 'Aion',
  subtitle: 'Classic 3.5',
  status: 'local-dev',
  blocked: true,
  clientLaunchModes: [
    { id: 'officialRootLauncher', title: 'Official', primary: true, exe: 'Bin32/aion.bin', cwd: 'Client' },
    { id: 'legacyQuorixLauncher', title: 'Legacy', blocked: true, exe: 'QL.exe', cwd: 'Client' },
  ],
};

describe('games page', () => {
  it('shows one card per game and hands the card game to its buttons', () => {
    const handlers = { onPlay: vi.fn(), onDetails: vi.fn(), onManage: vi.fn(), onLogs: vi.fn() };
    const other: GameEntry = { id: 'coming-soon-1', title: 'Next', status: 'soon', blockReason: 'Скоро' };
    const view = show(<GamesScreen games={[AION, other]} gamesError="" isDev {...handlers} />);
    const cards = Array.from(view.root.querySelectorAll('.orv-game-card'));
    expect(cards).toHaveLength(2);
    // A blocked game without a reason shows no reason box.
    expect(cards[0].querySelector('.orv-box--warning')).toBeNull();
    expect(cards[1].querySelector('.orv-box--warning')?.textContent).toBe('Скоро');
    expect(cards[0].querySelector('.orv-pill')?.className).toContain('orv-pill--starting');
    expect(cards[1].querySelector('.orv-pill')?.className).toContain('orv-pill--unknown');
    expect(cards[0].textContent).toContain('Local Dev Session');
    expect(cards[0].textContent).toContain('Game IDaion35');
    cards[1].querySelectorAll('button')[0].click();
    cards[1].querySelectorAll('button')[1].click();
    cards[1].querySelectorAll('button')[3].click();
    cards[1].querySelectorAll('button')[2].click();
    expect(handlers.onPlay).toHaveBeenCalledWith('coming-soon-1');
    expect(handlers.onDetails).toHaveBeenCalledWith('coming-soon-1');
    expect(handlers.onManage).toHaveBeenCalledWith('coming-soon-1');
    expect(handlers.onLogs).toHaveBeenCalled();
    expect(view.text()).toContain('Скоро больше игр');
    expect(view.root.querySelector('.orv-alert')).toBeNull();
  });

  it('a player card offers play and details only', () => {
    const view = show(
      <GamesScreen
        games={[AION]}
        gamesError=""
        isDev={false}
        onPlay={vi.fn()}
        onDetails={vi.fn()}
        onManage={vi.fn()}
        onLogs={vi.fn()}
      />,
    );
    expect(view.labels()).toEqual(['Играть', 'Детали']);
    expect(view.text()).toContain('Player Mode');
    expect(view.text()).toContain('СтатусГотово к запуску');
  });
});

function detailProps(changes: Partial<GameDetailScreenProps> = {}): GameDetailScreenProps {
  return {
    game: AION,
    status: null,
    launchModeId: 'officialRootLauncher',
    onLaunchModeChange: vi.fn(),
    onPlay: vi.fn(),
    isDev: true,
    lastLaunchNote: '',
    onAction: vi.fn(),
    onOpenDiscoveryReport: vi.fn(),
    onOpenClientRequirements: vi.fn(),
    onOpenReplacementPlan: vi.fn(),
    ...changes,
  };
}

describe('game detail page', () => {
  const inspect = (modeId: string, exists: boolean) =>
    answer({ mode_id: modeId, exe: 'x', cwd: 'y', exe_exists: exists, cwd_exists: exists });

  it('inspects every launch mode in order and then shows their paths', async () => {
    bridge = installFakeBridge({
      inspect_launch_mode: (args) =>
        args.launchModeId === 'officialRootLauncher' ? inspect('o', true) : inspect('l', false),
    });
    const view = show(<GameDetailScreen {...detailProps()} />);
    expect(view.all('.orv-mode-box__lines div')[2]).toBe('файл: ... · cwd: ...');
    await settle();
    expect(bridge.calls.map((call) => call.args.launchModeId)).toEqual([
      'officialRootLauncher',
      'legacyQuorixLauncher',
    ]);
    const boxes = Array.from(view.root.querySelectorAll('.orv-mode-box'));
    expect(boxes[0].querySelector('.orv-pill')?.textContent).toBe('пути ok');
    expect(boxes[0].textContent).toContain('файл: есть · cwd: есть');
    expect(boxes[0].textContent).toContain('(основной)');
    expect(boxes[1].querySelector('.orv-pill')?.textContent).toBe('заблокирован');
    expect(boxes[1].textContent).toContain('файл: нет · cwd: нет');
    expect(boxes[1].textContent).toContain('блокировка: launch mode заблокирован');
    expect(view.text()).toContain('статус неизвестен');
  });

  it('a rejected inspection leaves its mode unknown and the others shown', async () => {
    bridge = installFakeBridge({
      inspect_launch_mode: (args) =>
        args.launchModeId === 'officialRootLauncher' ? reject('nope') : inspect('l', true),
    });
    const view = show(<GameDetailScreen {...detailProps()} />);
    await settle();
    const boxes = Array.from(view.root.querySelectorAll('.orv-mode-box'));
    expect(boxes[0].querySelector('.orv-pill')?.textContent).toBe('пути');
    expect(boxes[0].textContent).toContain('файл: ... · cwd: ...');
    expect(boxes[1].textContent).toContain('файл: есть · cwd: есть');
  });

  it('a new list abandons the run in progress', async () => {
    bridge = installFakeBridge({ inspect_launch_mode: inspect('x', true) });
    const held = bridge.hold('inspect_launch_mode');
    const view = show(<GameDetailScreen {...detailProps()} />);
    const first = await held;
    const other: GameEntry = { id: 'g2', title: 'Other', clientLaunchModes: [{ id: 'solo', title: 'Solo' }] };
    view.rerender(<GameDetailScreen {...detailProps({ game: other })} />);
    first.answer({ exe_exists: false, cwd_exists: false });
    await settle();
    expect(bridge.calls.map((call) => call.args.launchModeId)).toEqual(['officialRootLauncher', 'solo']);
    expect(view.all('.orv-mode-box .orv-pill')).toEqual(['пути ok']);
  });

  it('shows the legacy warning only when the legacy network check fails', () => {
    bridge = installFakeBridge({ inspect_launch_mode: inspect('x', true) });
    const warning =
      'Старый QuorixLauncher может показывать "No connection 2", если внешние сервисы (например, statistics host античита) недоступны. Это не чинится патчем клиента: нужен legacy launcher chain или совместимый пакет клиента.';
    const view = show(<GameDetailScreen {...detailProps({ status: status(['legacyNetwork', false]) })} />);
    expect(view.text()).toContain(warning);
    expect(view.text()).toContain('локальные проверки');
    view.rerender(<GameDetailScreen {...detailProps({ status: status(['clientRoot', true]) })} />);
    expect(view.text()).not.toContain('No connection 2');
  });

  it('the package panel follows the game and the chosen mode', () => {
    bridge = installFakeBridge({ inspect_launch_mode: inspect('x', true) });
    const blockedBox =
      'Выбранный launch mode заблокирован. Следующий шаг: выбрать совместимый пакет клиента или документированную direct-команду.';
    const view = show(<GameDetailScreen {...detailProps({ launchModeId: 'legacyQuorixLauncher' })} />);
    expect(view.text()).toContain('Текущий пакет: Aion Brastil 3.5');
    expect(view.text()).toContain('Статус: Заблокирован');
    expect(view.text()).toContain('Причина: Legacy launch chain не доходит до локального LS');
    expect(view.text()).toContain(blockedBox);
    // An id that names no mode: no blocked box, and the list shows its first option.
    view.rerender(
      <GameDetailScreen
        {...detailProps({ launchModeId: 'unknownMode', game: { ...AION, blocked: false, blockReason: 'R' } })}
      />,
    );
    expect(view.text()).not.toContain(blockedBox);
    expect(view.text()).toContain('Статус: Готов');
    expect(view.text()).toContain('Причина: R');
    expect(view.root.querySelector('select')!.selectedIndex).toBe(0);
  });

  it('the mode list and the tool buttons call their handlers', () => {
    bridge = installFakeBridge({ inspect_launch_mode: inspect('x', true) });
    const props = detailProps({ lastLaunchNote: 'Aion запущен через legacyQuorixLauncher' });
    const view = show(<GameDetailScreen {...props} />);
    const select = view.root.querySelector('select')!;
    select.value = 'legacyQuorixLauncher';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    expect(props.onLaunchModeChange).toHaveBeenCalledWith('legacyQuorixLauncher');
    for (const label of [
      'Запустить БД',
      'Остановить БД',
      'Запустить LS',
      'Запустить GS',
      'Остановить Java',
      'Исправить config.ini',
      'Открыть логи',
    ]) {
      view.click(label);
    }
    expect(vi.mocked(props.onAction).mock.calls.map((call) => call[0])).toEqual([
      'startDatabase',
      'stopDatabase',
      'startLogin',
      'startGame',
      'stopJava',
      'fixConfig',
      'openLogs',
    ]);
    view.click('Выбрать папку клиента');
    view.click('Добавить direct-команду запуска');
    view.click('Открыть Discovery Report');
    expect(props.onOpenReplacementPlan).toHaveBeenCalledTimes(1);
    expect(props.onOpenClientRequirements).toHaveBeenCalledTimes(1);
    expect(props.onOpenDiscoveryReport).toHaveBeenCalledTimes(1);
    expect(view.text()).toContain('Последний запуск: Aion запущен через legacyQuorixLauncher');
  });

  it('a player sees only the start button and the two lines, while the modes are still inspected', async () => {
    bridge = installFakeBridge({ inspect_launch_mode: inspect('x', true) });
    const view = show(<GameDetailScreen {...detailProps({ isDev: false })} />);
    await settle();
    expect(view.labels()).toEqual(['Играть']);
    expect(view.text()).toContain('Клиент игры готов к запуску через ORVANE Launcher.');
    expect(view.text()).toContain('Если запуск не выполняется, проверьте целостность файлов игры и повторите попытку.');
    expect(view.text()).not.toContain('exe:');
    expect(bridge.commands()).toEqual(['inspect_launch_mode', 'inspect_launch_mode']);
  });
});
