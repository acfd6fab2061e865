import { isObject } from '../bridge/json';
import type { BootstrapModel, GameStatusResult } from '../bridge/types';
import { Button, PageHeader, Panel, StatusPill, asText } from '../widgets';

export interface ServerScreenProps {
  model: BootstrapModel;
  status: GameStatusResult | null;
  canControlServer: boolean;
  onAction: (actionId: string) => void;
}

// Exact comparison here, unlike the overview card.
function serverPill(serverStatus: unknown): string {
  if (serverStatus === 'ONLINE') return 'online';
  if (serverStatus === 'MAINTENANCE') return 'starting';
  return 'offline';
}

export function ServerScreen(props: ServerScreenProps) {
  const { model } = props;
  const checks = isObject(props.status) && Array.isArray(props.status.checks) ? props.status.checks : [];
  return (
    <div class="orv-screen">
      <PageHeader title="Сервер" subtitle="Статус платформы и локального сервера" />
      <Panel>
        <div class="orv-panel-head">
          <span class="orv-muted">ORVANE RU / RU-1</span>
          <StatusPill label={model.serverStatus} status={serverPill(model.serverStatus)} />
        </div>
        <p class="orv-screen__line">{`обслуживание: ${model.maintenanceMode ? 'включено' : 'выключено'}`}</p>
      </Panel>
      {props.canControlServer ? (
        <div class="orv-grid orv-grid--lg-2">
          <Panel>
            <h2 class="orv-panel-title">Локальные проверки Aion</h2>
            <div class="orv-stack">
              {checks.map((check, index) => (
                <div key={index} class="orv-check-row">
                  <span class="orv-mono">{asText(isObject(check) ? check.key : check)}</span>
                  {isObject(check) && check.ok ? (
                    <StatusPill label="ok" status="online" />
                  ) : (
                    <StatusPill label="ошибка" status="error" />
                  )}
                </div>
              ))}
            </div>
          </Panel>
          <Panel>
            <div class="orv-grid orv-grid--md-2">
              <Button onClick={() => props.onAction('startDatabase')}>Запустить БД</Button>
              <Button variant="secondary" onClick={() => props.onAction('stopDatabase')}>
                Остановить БД
              </Button>
              <Button onClick={() => props.onAction('startLogin')}>Запустить Login Server</Button>
              <Button onClick={() => props.onAction('startGame')}>Запустить Game Server</Button>
              <Button variant="secondary" onClick={() => props.onAction('stopJava')}>
                Остановить Java
              </Button>
              <Button variant="secondary" onClick={() => props.onAction('createTestAccount')}>
                Создать admin/kolbe
              </Button>
            </div>
          </Panel>
        </div>
      ) : null}
    </div>
  );
}
