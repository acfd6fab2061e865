import { useMemo } from 'preact/hooks';
import type { GameEntry, GameStatusResult, LaunchModeEntry, LaunchModeInspect } from '../bridge/types';
import { launchModesOf } from '../models/games';
import { Button, PageHeader, Panel, StatusPill, asText } from '../widgets';
import { LaunchModeBox, legacyNetworkOk, useInspections } from './LaunchModeBoxes';

export interface GameDetailScreenProps {
  game: GameEntry;
  status: GameStatusResult | null;
  launchModeId: string;
  onLaunchModeChange: (modeId: string) => void;
  onPlay: () => void;
  isDev: boolean;
  lastLaunchNote: string;
  onAction: (actionId: string) => void;
  onOpenDiscoveryReport: () => void;
  onOpenClientRequirements: () => void;
  onOpenReplacementPlan: () => void;
}

function PlayerGameDetail(props: { game: GameEntry; onPlay: () => void }) {
  const { game } = props;
  return (
    <div class="orv-screen">
      <PageHeader
        title={asText(game.title)}
        subtitle={asText(game.subtitle)}
        right={<Button onClick={props.onPlay}>Играть</Button>}
      />
      <Panel>
        <p class="orv-screen__line">Клиент игры готов к запуску через ORVANE Launcher.</p>
        <p class="orv-screen__line orv-muted">
          Если запуск не выполняется, проверьте целостность файлов игры и повторите попытку.
        </p>
      </Panel>
    </div>
  );
}

function LaunchModeSelect(props: {
  modes: LaunchModeEntry[];
  selectedMode: LaunchModeEntry | undefined;
  launchModeId: string;
  status: GameStatusResult | null;
  onLaunchModeChange: (modeId: string) => void;
}) {
  const { modes } = props;
  return (
    <Panel>
      <div class="orv-panel-head">
        <span class="orv-muted">Выбор launch mode</span>
        {props.status ? (
          <StatusPill label="локальные проверки" status="online" />
        ) : (
          <StatusPill label="статус неизвестен" status="unknown" />
        )}
      </div>
      <select
        class="orv-select"
        aria-label="Выбор launch mode"
        // An id that names no mode of this game shows the first option, and stays as it is until a choice.
        value={props.selectedMode ? props.launchModeId : asText(modes[0]?.id)}
        onChange={(event) => props.onLaunchModeChange(event.currentTarget.value)}
      >
        {modes.map((mode, index) => (
          <option key={index} value={asText(mode.id)}>
            {asText(mode.title)}
          </option>
        ))}
      </select>
    </Panel>
  );
}

function LaunchModesPanel(props: {
  modes: LaunchModeEntry[];
  inspections: Record<string, LaunchModeInspect>;
  status: GameStatusResult | null;
  lastLaunchNote: string;
}) {
  const legacyNetwork = legacyNetworkOk(props.status);
  return (
    <Panel>
      <h2 class="orv-panel-title">Режимы запуска Aion</h2>
      <div class="orv-stack">
        {props.modes.map((mode, index) => (
          <LaunchModeBox
            key={index}
            mode={mode}
            inspection={props.inspections[asText(mode.id)]}
            legacyNetwork={legacyNetwork}
          />
        ))}
      </div>
      {props.lastLaunchNote !== '' ? (
        <p class="orv-small orv-muted">{`Последний запуск: ${props.lastLaunchNote}`}</p>
      ) : null}
    </Panel>
  );
}

function ClientPackagePanel(props: {
  game: GameEntry;
  selectedMode: LaunchModeEntry | undefined;
  onOpenDiscoveryReport: () => void;
  onOpenClientRequirements: () => void;
  onOpenReplacementPlan: () => void;
}) {
  const { game, selectedMode } = props;
  const blockReason = game.blockReason === undefined || game.blockReason === null ? null : asText(game.blockReason);
  return (
    <Panel>
      <h2 class="orv-panel-title">Статус пакета клиента</h2>
      <ul class="orv-lines">
        <li>Текущий пакет: Aion Brastil 3.5</li>
        <li>
          {'Статус: '}
          {game.blocked ? <span class="orv-danger">Заблокирован</span> : <span class="orv-success">Готов</span>}
        </li>
        <li>{`Причина: ${blockReason ?? 'Legacy launch chain не доходит до локального LS'}`}</li>
        <li>
          {'Статус сервера: '}
          <span class="orv-success">Готов</span>
        </li>
      </ul>
      <div class="orv-box orv-box--warning">
        Текущий пакет Aion Brastil заблокирован legacy-цепочкой запуска. Сервер готов, но этот пакет не доходит до
        локального LS.
      </div>
      {selectedMode && selectedMode.blocked ? (
        <div class="orv-box orv-box--danger">
          Выбранный launch mode заблокирован. Следующий шаг: выбрать совместимый пакет клиента или документированную
          direct-команду.
        </div>
      ) : null}
      <div class="orv-actions">
        <Button variant="secondary" onClick={props.onOpenDiscoveryReport}>
          Открыть Discovery Report
        </Button>
        <Button variant="secondary" onClick={props.onOpenClientRequirements}>
          Открыть требования клиента
        </Button>
        <Button variant="secondary" onClick={props.onOpenReplacementPlan}>
          Открыть план замены
        </Button>
        <Button variant="ghost" onClick={props.onOpenReplacementPlan}>
          Выбрать папку клиента
        </Button>
        <Button variant="ghost" onClick={props.onOpenClientRequirements}>
          Добавить direct-команду запуска
        </Button>
      </div>
    </Panel>
  );
}

function LocalActions(props: { onAction: (actionId: string) => void }) {
  const { onAction } = props;
  return (
    <div class="orv-grid orv-grid--md-2">
      <Button onClick={() => onAction('startDatabase')}>Запустить БД</Button>
      <Button variant="secondary" onClick={() => onAction('stopDatabase')}>
        Остановить БД
      </Button>
      <Button onClick={() => onAction('startLogin')}>Запустить LS</Button>
      <Button onClick={() => onAction('startGame')}>Запустить GS</Button>
      <Button variant="secondary" onClick={() => onAction('stopJava')}>
        Остановить Java
      </Button>
      <Button variant="secondary" onClick={() => onAction('fixConfig')}>
        Исправить config.ini
      </Button>
      <Button variant="secondary" onClick={() => onAction('openLogs')}>
        Открыть логи
      </Button>
    </div>
  );
}

export function GameDetailScreen(props: GameDetailScreenProps) {
  const { game } = props;
  // A new list (another game, or the same game read again) starts a new inspection run.
  const modes = useMemo(() => launchModesOf(game), [game.clientLaunchModes]);
  const inspections = useInspections(modes);

  if (!props.isDev) return <PlayerGameDetail game={game} onPlay={props.onPlay} />;

  const selectedMode = modes.find((mode) => mode.id === props.launchModeId);
  return (
    <div class="orv-screen">
      <PageHeader
        title={asText(game.title)}
        subtitle={asText(game.subtitle)}
        right={<Button onClick={props.onPlay}>Запустить Aion локально</Button>}
      />
      <LaunchModeSelect
        modes={modes}
        selectedMode={selectedMode}
        launchModeId={props.launchModeId}
        status={props.status}
        onLaunchModeChange={props.onLaunchModeChange}
      />
      <LaunchModesPanel
        modes={modes}
        inspections={inspections}
        status={props.status}
        lastLaunchNote={props.lastLaunchNote}
      />
      <ClientPackagePanel
        game={game}
        selectedMode={selectedMode}
        onOpenDiscoveryReport={props.onOpenDiscoveryReport}
        onOpenClientRequirements={props.onOpenClientRequirements}
        onOpenReplacementPlan={props.onOpenReplacementPlan}
      />
      <LocalActions onAction={props.onAction} />
    </div>
  );
}
