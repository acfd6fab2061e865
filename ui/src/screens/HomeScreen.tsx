import type { BootstrapModel, GameStatusResult } from '../bridge/types';
import { Button, PageHeader, Panel, StatCard, StatusPill, asText } from '../widgets';
import { checkOk, textField } from './fields';

export interface HomeScreenProps {
  gameTitle: unknown;
  model: BootstrapModel;
  onPlay: () => void;
  isDev: boolean;
  isPlatformConnected: boolean;
  lastLaunchNote: string;
  status: GameStatusResult | null;
  onRefreshLocalStatus: () => void;
  onLocalAction: (actionId: string) => void;
  onDevPlay: () => void;
}

const PLACEHOLDER_NEWS = [{ title: 'Новости Orvane скоро появятся' }, { title: 'Сезонные события уже идут' }];

function serverPillStatus(serverStatus: unknown): string {
  if (typeof serverStatus !== 'string') return 'offline';
  if (serverStatus.toUpperCase() === 'ONLINE') return 'online';
  if (serverStatus === 'MAINTENANCE') return 'starting';
  return 'offline';
}

export function NewsItem(props: { item: unknown }) {
  const { item } = props;
  if (typeof item === 'string') {
    return <div class="orv-glass-soft orv-news-item orv-news-item--line">{item}</div>;
  }
  return (
    <div class="orv-glass-soft orv-news-item">
      <strong>{textField(item, 'title') ?? 'Новость ORVANE'}</strong>
      <div class="orv-muted">
        {textField(item, 'excerpt') ?? textField(item, 'category') ?? 'Подробности доступны на сайте ORVANE.'}
      </div>
    </div>
  );
}

const PORT_PANELS = [
  { caption: 'MariaDB', port: '3316', key: 'databasePort' },
  { caption: 'Login Server', port: '2106', key: 'loginPort' },
  { caption: 'GS Auth', port: '9014', key: 'gsAuthPort' },
  { caption: 'Game Server', port: '7777', key: 'gamePort' },
] as const;

export function HomeScreen(props: HomeScreenProps) {
  const { model, isDev, isPlatformConnected, status } = props;
  const apiCard = isPlatformConnected
    ? { value: 'Подключен', status: 'online' }
    : isDev
      ? { value: 'Не обязателен (Dev)', status: 'unknown' }
      : { value: 'Нет соединения', status: 'offline' };
  const news = model.news.length > 0 ? model.news : PLACEHOLDER_NEWS;
  const profile = model.profile;

  return (
    <div class="orv-screen">
      <PageHeader
        title="ORVANE"
        subtitle="Лаунчер, аккаунт, сервер и игровой прогресс в одном интерфейсе."
        right={<Button onClick={props.onPlay}>{isDev ? 'Запустить Aion локально' : 'Играть'}</Button>}
      >
        <p class="orv-muted orv-screen__line">{`Текущая игра: ${asText(props.gameTitle)}`}</p>
        {isDev ? (
          <div class="orv-box orv-box--cyan orv-screen__note">
            Local Aion Dev Session: платформенный API опционален, локальные проверки доступны прямо из лаунчера.
          </div>
        ) : null}
      </PageHeader>

      <div class="orv-grid orv-grid--lg-4">
        <StatCard title="Платформенный API" value={apiCard.value} status={apiCard.status} />
        <StatCard title="ORVANE RU / RU-1" value={model.serverStatus} status={serverPillStatus(model.serverStatus)} />
        <StatCard title="Версия лаунчера" value={model.launcherVersion} status="unknown" />
        <StatCard title="Минимальная версия" value={model.minVersion} status={model.forceUpdate ? 'error' : 'online'} />
      </div>

      {isDev && !isPlatformConnected ? (
        <div class="orv-box orv-box--neutral">
          В Dev Mode платформенный API не подключается: логин ORVANE, bootstrap и launch token не требуются для
          локального запуска.
        </div>
      ) : null}
      {!isDev && !isPlatformConnected ? (
        <div class="orv-box orv-box--danger">Нет соединения с ORVANE. Проверьте подключение и повторите вход.</div>
      ) : null}
      {isDev && model.warnings.length > 0 ? (
        <div class="orv-box orv-box--warning">{`Bootstrap загружен с предупреждениями: ${model.warnings.join(', ')}`}</div>
      ) : null}

      {isDev ? (
        <Panel className="orv-dev-block">
          <div class="orv-panel-head">
            <h2 class="orv-panel-title">Local Aion Dev Session</h2>
            <Button variant="secondary" onClick={props.onRefreshLocalStatus}>
              Обновить локальный статус
            </Button>
          </div>
          <div class="orv-grid orv-grid--md-2 orv-grid--lg-5">
            {PORT_PANELS.map((panel) => (
              <div key={panel.key} class="orv-glass-soft orv-mini-panel">
                <div class="orv-mini-panel__caption">{panel.caption}</div>
                <StatusPill label={panel.port} status={checkOk(status, panel.key) ? 'online' : 'offline'} />
              </div>
            ))}
            <div class="orv-glass-soft orv-mini-panel">
              <div class="orv-mini-panel__caption">Client / Launch</div>
              <div class="orv-mini-panel__line">{`config.ini: ${checkOk(status, 'clientConfig') ? 'ok' : 'исправить'}`}</div>
              <div class="orv-mini-panel__line">{`cc.ini: ${checkOk(status, 'countryConfig') ? 'ok' : 'отсутствует'}`}</div>
            </div>
          </div>
          <div class="orv-actions">
            <Button onClick={() => props.onLocalAction('startDatabase')}>Запустить БД</Button>
            <Button onClick={() => props.onLocalAction('startLogin')}>Запустить Login Server</Button>
            <Button onClick={() => props.onLocalAction('startGame')}>Запустить Game Server</Button>
            <Button variant="secondary" onClick={() => props.onLocalAction('stopJava')}>
              Остановить Java
            </Button>
            <Button variant="secondary" onClick={props.onRefreshLocalStatus}>
              Проверить client config
            </Button>
            <Button onClick={props.onDevPlay}>Запустить Aion локально</Button>
          </div>
          {props.lastLaunchNote !== '' ? <p class="orv-small orv-muted">{props.lastLaunchNote}</p> : null}
        </Panel>
      ) : null}

      <div class="orv-grid orv-grid--xl-3">
        <Panel>
          <h2 class="orv-panel-title">Сводка профиля</h2>
          {!isPlatformConnected ? (
            <div class="orv-box orv-box--cyan orv-screen__note">Профиль станет доступен после входа в ORVANE.</div>
          ) : null}
          <ul class="orv-lines">
            <li>{`пользователь: ${asText(profile.username)}`}</li>
            <li>{`уровень: ${asText(profile.accountLevel)}`}</li>
            <li>{`xp: ${asText(profile.accountXp)}`}</li>
            <li>{`очки достижений: ${asText(profile.achievementPoints)}`}</li>
            <li>{`роль: ${asText(profile.role)}`}</li>
          </ul>
        </Panel>
        <Panel>
          <h2 class="orv-panel-title">Новости / События</h2>
          <div class="orv-stack">
            {news.map((item, index) => (
              <NewsItem key={index} item={item} />
            ))}
          </div>
        </Panel>
        <Panel>
          <h2 class="orv-panel-title">Награды / Достижения</h2>
          <ul class="orv-lines">
            <li>{`награды: ${model.rewards.length}`}</li>
            <li>{`достижения: ${model.achievements.length}`}</li>
          </ul>
        </Panel>
      </div>
    </div>
  );
}
