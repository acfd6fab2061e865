import { useEffect, useMemo, useState } from 'preact/hooks';
import { inspectLaunchMode } from '../bridge/api';
import { isObject } from '../bridge/json';
import type { GameEntry, GameStatusResult, LaunchModeEntry, LaunchModeInspect } from '../bridge/types';
import { Button, PageHeader, Panel, StatusPill, asText } from '../widgets';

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

export function launchModesOf(game: GameEntry): LaunchModeEntry[] {
  return Array.isArray(game.clientLaunchModes) ? game.clientLaunchModes.filter(isObject) : [];
}

/** The path checks of every launch mode, one call after another; a newer list abandons the run. */
function useInspections(modes: LaunchModeEntry[]): Record<string, LaunchModeInspect> {
  const [inspections, setInspections] = useState<Record<string, LaunchModeInspect>>({});
  useEffect(() => {
    let abandoned = false;
    (async () => {
      const collected: Record<string, LaunchModeInspect> = {};
      for (const mode of modes) {
        try {
          const result = await inspectLaunchMode(mode.id);
          if (abandoned) return;
          collected[asText(mode.id)] = result;
        } catch {
          if (abandoned) return;
        }
      }
      if (!abandoned) setInspections(collected);
    })();
    return () => {
      abandoned = true;
    };
  }, [modes]);
  return inspections;
}

function legacyNetworkOk(status: GameStatusResult | null): boolean {
  const checks = isObject(status) && Array.isArray(status.checks) ? status.checks : [];
  const check = checks.find((item) => isObject(item) && item.key === 'legacyNetwork');
  return check ? Boolean(check.ok) : true;
}

const presence = (inspection: LaunchModeInspect | undefined, key: 'exe_exists' | 'cwd_exists') =>
  inspection === undefined ? '...' : inspection[key] ? 'есть' : 'нет';

function LaunchModeBox(props: {
  mode: LaunchModeEntry;
  inspection: LaunchModeInspect | undefined;
  legacyNetwork: boolean;
}) {
  const { mode, inspection } = props;
  const blocked = Boolean(mode.blocked);
  const pill = blocked
    ? { label: 'заблокирован', status: 'offline' }
    : inspection?.exe_exists === true && inspection?.cwd_exists === true
      ? { label: 'пути ok', status: 'online' }
      : { label: 'пути', status: 'offline' };
  const reason = mode.blockReason === undefined || mode.blockReason === null ? '' : asText(mode.blockReason);
  return (
    <div class="orv-glass-soft orv-mode-box">
      <div class="orv-mode-box__head">
        <div class="orv-mode-box__title">
          {asText(mode.title)}{' '}
          {mode.primary === true ? <span class="orv-success">(основной)</span> : null}
        </div>
        <StatusPill label={pill.label} status={pill.status} />
      </div>
      <div class="orv-mode-box__lines orv-mono">
        <div>{`exe: ${asText(mode.exe)}`}</div>
        <div>{`cwd: ${asText(mode.cwd)}`}</div>
        <div>{`файл: ${presence(inspection, 'exe_exists')} · cwd: ${presence(inspection, 'cwd_exists')}`}</div>
        {blocked ? (
          <div class="orv-danger">{`блокировка: ${reason !== '' ? reason : 'launch mode заблокирован'}`}</div>
        ) : null}
      </div>
      {mode.id === 'legacyQuorixLauncher' && !props.legacyNetwork ? (
        <div class="orv-box orv-box--warning">
          Старый QuorixLauncher может показывать "No connection 2", если внешние сервисы (например, statistics host
          античита) недоступны. Это не чинится патчем клиента: нужен legacy launcher chain или совместимый пакет
          клиента.
        </div>
      ) : null}
    </div>
  );
}

export function GameDetailScreen(props: GameDetailScreenProps) {
  const { game } = props;
  // A new list (another game, or the same game read again) starts a new inspection run.
  const modes = useMemo(() => launchModesOf(game), [game.clientLaunchModes]);
  const inspections = useInspections(modes);

  if (!props.isDev) {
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

  const shownModes = modes;
  const selectedMode = shownModes.find((mode) => mode.id === props.launchModeId);
  const legacyNetwork = legacyNetworkOk(props.status);
  const blockReason = game.blockReason === undefined || game.blockReason === null ? null : asText(game.blockReason);

  return (
    <div class="orv-screen">
      <PageHeader
        title={asText(game.title)}
        subtitle={asText(game.subtitle)}
        right={<Button onClick={props.onPlay}>Запустить Aion локально</Button>}
      />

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
          value={selectedMode ? props.launchModeId : asText(shownModes[0]?.id)}
          onChange={(event) => props.onLaunchModeChange(event.currentTarget.value)}
        >
          {shownModes.map((mode, index) => (
            <option key={index} value={asText(mode.id)}>
              {asText(mode.title)}
            </option>
          ))}
        </select>
      </Panel>

      <Panel>
        <h2 class="orv-panel-title">Режимы запуска Aion</h2>
        <div class="orv-stack">
          {shownModes.map((mode, index) => (
            <LaunchModeBox
              key={index}
              mode={mode}
              inspection={inspections[asText(mode.id)]}
              legacyNetwork={legacyNetwork}
            />
          ))}
        </div>
        {props.lastLaunchNote !== '' ? (
          <p class="orv-small orv-muted">{`Последний запуск: ${props.lastLaunchNote}`}</p>
        ) : null}
      </Panel>

      <Panel>
        <h2 class="orv-panel-title">Статус пакета клиента</h2>
        <ul class="orv-lines">
          <li>
            Текущий пакет: Aion Brastil 3.5
          </li>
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

      <div class="orv-grid orv-grid--md-2">
        <Button onClick={() => props.onAction('startDatabase')}>Запустить БД</Button>
        <Button variant="secondary" onClick={() => props.onAction('stopDatabase')}>
          Остановить БД
        </Button>
        <Button onClick={() => props.onAction('startLogin')}>Запустить LS</Button>
        <Button onClick={() => props.onAction('startGame')}>Запустить GS</Button>
        <Button variant="secondary" onClick={() => props.onAction('stopJava')}>
          Остановить Java
        </Button>
        <Button variant="secondary" onClick={() => props.onAction('fixConfig')}>
          Исправить config.ini
        </Button>
        <Button variant="secondary" onClick={() => props.onAction('openLogs')}>
          Открыть логи
        </Button>
      </div>
    </div>
  );
}
