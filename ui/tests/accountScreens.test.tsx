import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GameLinkStatus } from '../src/bridge/types';
import { buildBootstrapModel } from '../src/models/bootstrap';
import { AchievementsScreen } from '../src/screens/AchievementsScreen';
import { achievementText, rewardText } from '../src/screens/fields';
import { ProfileScreen, type ProfileScreenProps } from '../src/screens/ProfileScreen';
import { RewardsScreen } from '../src/screens/RewardsScreen';
import { ServerScreen } from '../src/screens/ServerScreen';
import { mount } from './support/dom';

let mounted: ReturnType<typeof mount> | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.restoreAllMocks();
});
const show = (node: preact.ComponentChild) => (mounted = mount(node));

const DEV_NOTE = 'В Dev Mode платформенный API не обязателен: показывается только fallback-превью.';
const FALLBACK_NOTE = 'Данные ORVANE ещё не загружены';

describe('reward and achievement texts', () => {
  it.each<[string, unknown, string | undefined]>([
    ['top-level title', { title: 'Crown', reward: { title: 'Nested' } }, 'Crown'],
    ['nested title without a top-level one', { reward: { title: 'Nested' } }, 'Nested'],
    ['blank title falls to name, then nested name', { title: '  ', reward: { name: 'Nested name' } }, 'Nested name'],
    ['a null top-level value reads the nested one', { title: null, reward: { title: 'N' } }, 'N'],
    ['numbers are passed over', { title: 5, name: 'Named' }, 'Named'],
    ['nothing usable', { title: '  ', reward: 'x' }, undefined],
    ['plain text item', 'Crown', undefined],
  ])('%s', (_name, item, expected) => expect(rewardText(item, ['title', 'name'])).toBe(expected));

  it('achievements read their own nested object', () => {
    expect(achievementText({ achievement: { title: 'A' }, reward: { title: 'R' } }, ['title'])).toBe('A');
  });
});

describe('rewards and achievements pages', () => {
  it.each([
    ['no bootstrap in dev without platform', null, true, [DEV_NOTE, FALLBACK_NOTE]],
    ['no bootstrap', null, false, [FALLBACK_NOTE]],
    ['bootstrap without rewards key', { user: {} }, false, []],
  ])('notes: %s', (_name, data, devWithoutPlatform, notes) => {
    const view = show(<RewardsScreen model={buildBootstrapModel(data)} devWithoutPlatform={devWithoutPlatform} />);
    expect(view.all('.orv-note')).toEqual(notes);
    expect(view.text()).toContain('Наград пока нет');
    expect(view.text()).toContain('Когда API вернет rewards, они появятся здесь.');
  });

  it('one panel per reward, with defaults for plain texts', () => {
    const model = buildBootstrapModel({ rewards: ['a', { title: 'Crown', sourceType: 'season' }] });
    const view = show(<RewardsScreen model={model} devWithoutPlatform={false} />);
    expect(view.all('.orv-panel')).toEqual(['Награда ORVANEПолучена в экосистеме ORVANE.', 'Crownseason']);
  });

  it('achievements show the points and their panels', () => {
    const model = buildBootstrapModel({
      user: { achievementPoints: 120 },
      achievements: [{ name: 'First', category: 'pve' }, 3],
    });
    const view = show(<AchievementsScreen model={model} devWithoutPlatform={false} />);
    expect(view.text()).toContain('Очки: 120');
    expect(view.all('.orv-panel')).toEqual([
      'Firstpve',
      'Достижение ORVANEПрогресс синхронизирован с сервером ORVANE.',
    ]);
  });

  it('achievements empty state', () => {
    const view = show(<AchievementsScreen model={buildBootstrapModel(null)} devWithoutPlatform={false} />);
    expect(view.text()).toContain('Достижения не загружены');
    expect(view.text()).toContain('При наличии данных API здесь будет прогресс, unlocked/locked, recent.');
    expect(view.text()).toContain('Очки: 0');
  });
});

function profileProps(link: GameLinkStatus | null, changes: Partial<ProfileScreenProps> = {}): ProfileScreenProps {
  return {
    model: buildBootstrapModel({
      user: { username: 'pilot', email: 'p@o.test', role: 'user', linkedGameAccount: 'from-profile' },
    }),
    gameLinkStatus: link,
    devWithoutPlatform: false,
    onCreateCode: vi.fn(),
    onConfirmCode: vi.fn(),
    onUnlink: vi.fn(),
    ...changes,
  };
}

describe('profile page', () => {
  it('shows the profile lines', () => {
    const view = show(<ProfileScreen {...profileProps(null)} />);
    expect(view.all('.orv-lines li')).toEqual([
      'логин: pilot',
      'email: p@o.test',
      'role: user',
      'уровень аккаунта: 0',
      'XP аккаунта: 0',
      'очки достижений: 0',
      'привязанный аккаунт: from-profile',
      'основной персонаж: -',
    ]);
  });

  it.each<[string, GameLinkStatus | null, string]>([
    [
      'linked with character and server',
      {
        linked: true,
        gameAccount: { loginName: 'ingame' },
        primaryCharacter: { name: 'Hero', level: 45 },
        server: { name: 'Siel' },
      },
      'Игровой аккаунт: ingameПерсонаж: Hero, уровень 45Сервер: Siel',
    ],
    [
      'linked without character or server',
      { linked: true, gameAccount: { externalGameAccountId: 'ext-9' } },
      'Игровой аккаунт: ext-9Сервер: ORVANE RU-1',
    ],
    [
      'linked, account from the profile, character without level, server code',
      { linked: 1, primaryCharacter: { name: 'H' }, server: { code: 'RU-1' } },
      'Игровой аккаунт: from-profileПерсонаж: H, уровень -Сервер: RU-1',
    ],
    [
      'active code',
      { linked: false, activeCode: { code: 'ABC123', expiresAt: '2026-12-15T21:00:00Z' }, code: 'OLD' },
      'Код привязки: ABC123Введите этот код в игре. Истекает: 2026-12-15T21:00:00Z',
    ],
    ['top-level code without expiry', { code: 'XYZ' }, 'Код привязки: XYZВведите этот код в игре. Истекает: -'],
    ['nothing yet', { linked: false }, 'Игровой аккаунт ещё не привязан. Создайте код и введите его в игре.'],
    ['no status at all', null, 'Игровой аккаунт ещё не привязан. Создайте код и введите его в игре.'],
  ])('link panel: %s', (_name, link, content) => {
    const view = show(<ProfileScreen {...profileProps(link)} />);
    expect(view.root.querySelector('.orv-dark-box')?.textContent).toBe(content);
  });

  it.each<[string, GameLinkStatus | null, boolean, [boolean, boolean, boolean]]>([
    ['no code, not linked', { linked: false }, false, [false, true, true]],
    ['code shown', { code: 'C' }, false, [false, false, true]],
    ['linked', { linked: true }, false, [false, true, false]],
    ['dev without platform', { linked: true, code: 'C' }, true, [true, true, true]],
  ])('buttons: %s', (_name, link, devWithoutPlatform, disabled) => {
    const view = show(<ProfileScreen {...profileProps(link, { devWithoutPlatform })} />);
    expect(['Создать код привязки', 'Проверить код', 'Отвязать'].map((label) => view.button(label).disabled)).toEqual(
      disabled,
    );
  });

  it('without a platform session says the link service is unavailable', () => {
    const view = show(<ProfileScreen {...profileProps({ linked: true }, { devWithoutPlatform: true })} />);
    expect(view.text()).toContain('API привязки недоступно без активной Player-сессии.');
    expect(view.text()).toContain(
      'В Dev Mode платформенный API отключен: профиль Orvane и привязка игры недоступны. Переключитесь в Player Mode и выполните вход.',
    );
    expect(view.root.querySelector('.orv-dark-box')).toBeNull();
  });

  it.each([
    ['an answer is confirmed', 'ABC999', ['ABC999']],
    ['an empty answer does nothing', '', []],
    ['cancel does nothing', null, []],
  ])('confirming the code: %s', (_name, reply, confirmed) => {
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue(reply);
    const props = profileProps({ code: 'ABC123' });
    const view = show(<ProfileScreen {...props} />);
    view.click('Проверить код');
    expect(prompt).toHaveBeenCalledWith('Введите код привязки', 'ABC123');
    expect(vi.mocked(props.onConfirmCode).mock.calls.map((call) => call[0])).toEqual(confirmed);
  });

  it('create and unlink call their handlers', () => {
    const props = profileProps({ linked: true });
    const view = show(<ProfileScreen {...props} />);
    view.click('Создать код привязки');
    view.click('Отвязать');
    expect(props.onCreateCode).toHaveBeenCalledTimes(1);
    expect(props.onUnlink).toHaveBeenCalledTimes(1);
  });
});

describe('server page', () => {
  it.each([
    ['ONLINE', 'online'],
    ['online', 'offline'],
    ['MAINTENANCE', 'starting'],
    ['UNKNOWN', 'offline'],
  ])('status %s is compared exactly: %s', (serverStatus, pill) => {
    const view = show(
      <ServerScreen
        model={buildBootstrapModel({ status: { serverStatus } })}
        status={null}
        canControlServer={false}
        onAction={vi.fn()}
      />,
    );
    expect(view.root.querySelector('.orv-pill')?.className).toBe(`orv-pill orv-pill--${pill}`);
    expect(view.text()).toContain('обслуживание: выключено');
    expect(view.text()).not.toContain('Локальные проверки Aion');
    expect(view.labels()).toEqual([]);
  });

  it('lists the local checks and sends the six actions for users who control the server', () => {
    const onAction = vi.fn<(actionId: string) => void>();
    const model = buildBootstrapModel({ status: { maintenanceMode: true } });
    const status = {
      checks: [
        { key: 'clientRoot', ok: true, message: '' },
        { key: 'serverRoot', ok: false, message: '' },
      ],
    };
    const view = show(<ServerScreen model={model} status={status} canControlServer onAction={onAction} />);
    expect(view.text()).toContain('обслуживание: включено');
    expect(view.all('.orv-check-row')).toEqual(['clientRootok', 'serverRootошибка']);
    for (const label of view.labels()) view.click(label);
    expect(onAction.mock.calls.map((call) => call[0])).toEqual([
      'startDatabase',
      'stopDatabase',
      'startLogin',
      'startGame',
      'stopJava',
      'createTestAccount',
    ]);
  });

  it('without a status the checks panel is empty and the buttons stay', () => {
    const view = show(
      <ServerScreen model={buildBootstrapModel(null)} status={null} canControlServer onAction={vi.fn()} />,
    );
    expect(view.all('.orv-check-row')).toEqual([]);
    expect(view.labels()).toHaveLength(6);
  });
});
