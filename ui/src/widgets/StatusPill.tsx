import { asText } from './asText';

export type PillStatus = 'online' | 'offline' | 'error' | 'starting' | 'unknown';
const PILL_STATUSES: PillStatus[] = ['online', 'offline', 'error', 'starting', 'unknown'];

export function StatusPill(props: { label: unknown; status: string }) {
  const status = PILL_STATUSES.includes(props.status as PillStatus) ? props.status : 'unknown';
  return <span class={`orv-pill orv-pill--${status}`}>{asText(props.label)}</span>;
}
