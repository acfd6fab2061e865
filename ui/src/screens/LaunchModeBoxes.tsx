// The Game Detail page's launch modes: each mode's paths as the back end finds them.
import { useEffect, useState } from 'preact/hooks';
import { inspectLaunchMode } from '../bridge/api';
import { isObject } from '../bridge/json';
import type { GameStatusResult, LaunchModeEntry, LaunchModeInspect } from '../bridge/types';
import { StatusPill, asText } from '../widgets';

/** The path checks of every launch mode, one call after another; a newer list abandons the run. */
export function useInspections(modes: LaunchModeEntry[]): Record<string, LaunchModeInspect> {
  const [inspections, setInspections] = useState<Record<string, LaunchModeInspect>>({});
  useEffect(() => {
    let abandoned = false;
    void (async () => {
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

export function legacyNetworkOk(status: GameStatusResult | null): boolean {
  const checks = isObject(status) && Array.isArray(status.checks) ? status.checks : [];
  const check = checks.find((item) => isObject(item) && item.key === 'legacyNetwork');
  return check ? Boolean(check.ok) : true;
}

const presence = (inspection: LaunchModeInspect | undefined, key: 'exe_exists' | 'cwd_exists') =>
  inspection === undefined ? '...' : inspection[key] ? 'есть' : 'нет';

export function LaunchModeBox(props: {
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
          {asText(mode.title)} {mode.primary === true ? <span class="orv-success">(основной)</span> : null}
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
