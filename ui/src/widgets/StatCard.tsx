import { asText } from './asText';
import { Panel } from './Panel';
import { StatusPill } from './StatusPill';

export function StatCard(props: { title: string; value: unknown; status?: string }) {
  const status = props.status ?? 'unknown';
  return (
    <Panel className="orv-stat-card">
      <div class="orv-stat-card__body">
        <div class="orv-stat-card__title">{props.title}</div>
        <div class="orv-stat-card__value">{asText(props.value)}</div>
      </div>
      <StatusPill label={status} status={status} />
    </Panel>
  );
}
