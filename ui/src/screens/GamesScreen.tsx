import type { GameEntry } from '../bridge/types';
import { Button, EmptyState, Icon, LauncherMessage, PageHeader, Panel, StatusPill, asText } from '../widgets';

export interface GamesScreenProps {
  games: GameEntry[];
  /** Why the game list could not be read; empty when it was. */
  gamesError: string;
  isDev: boolean;
  onPlay: (gameId: string) => void;
  onDetails: (gameId: string) => void;
  onManage: (gameId: string) => void;
  onLogs: () => void;
}

const filled = (value: unknown) => value !== undefined && value !== null && value !== '';

export function GameCard(props: { game: GameEntry } & Omit<GamesScreenProps, 'games' | 'gamesError'>) {
  const { game, isDev } = props;
  return (
    <Panel className="orv-game-card">
      <div class="orv-game-card__head">
        <div class="orv-glass-soft orv-game-card__emblem">
          <Icon src="/icons/mage_staff.svg" size={24} />
        </div>
        <div class="orv-game-card__names">
          <div class="orv-game-card__title">{asText(game.title)}</div>
          <div class="orv-muted">{asText(game.subtitle)}</div>
        </div>
        <StatusPill label={game.status} status={game.status === 'local-dev' ? 'starting' : 'unknown'} />
      </div>
      {filled(game.blockReason) ? <div class="orv-box orv-box--warning">{asText(game.blockReason)}</div> : null}
      <div class="orv-grid orv-grid--md-2">
        <div class="orv-glass-soft orv-tile">
          <div class="orv-tile__caption">Режим</div>
          <div>{isDev ? 'Local Dev Session' : 'Player Mode'}</div>
        </div>
        {isDev ? (
          <div class="orv-glass-soft orv-tile">
            <div class="orv-tile__caption">Game ID</div>
            <div class="orv-mono">{asText(game.id)}</div>
          </div>
        ) : (
          <div class="orv-glass-soft orv-tile">
            <div class="orv-tile__caption">Статус</div>
            <div>Готово к запуску</div>
          </div>
        )}
      </div>
      <div class="orv-actions">
        <Button onClick={() => props.onPlay(game.id)}>Играть</Button>
        <Button variant="secondary" onClick={() => props.onDetails(game.id)}>
          Детали
        </Button>
        {isDev ? (
          <>
            <Button variant="secondary" onClick={props.onLogs}>
              Логи
            </Button>
            <Button variant="ghost" onClick={() => props.onManage(game.id)}>
              Управление
            </Button>
          </>
        ) : null}
      </div>
    </Panel>
  );
}

/** Where the games would be: why the list could not be read; nothing when it was. */
export function GamesError(props: { reason: string }) {
  return props.reason === '' ? null : <LauncherMessage message={props.reason} />;
}

export function GamesScreen(props: GamesScreenProps) {
  const { games, gamesError, ...handlers } = props;
  return (
    <div class="orv-screen">
      <PageHeader title="Игры" subtitle="Библиотека ORVANE и доступные игровые модули." />
      <GamesError reason={gamesError} />
      <div class="orv-grid orv-grid--xl-2">
        {games.map((game, index) => (
          <GameCard key={`${index}:${asText(game.id)}`} game={game} {...handlers} />
        ))}
      </div>
      <EmptyState
        title="Скоро больше игр"
        description="Лаунчер уже готов к мульти-игровой экосистеме ORVANE: новые модули подключаются через config и backend."
      />
    </div>
  );
}
