import type { ComponentChildren } from 'preact';

/** Service data of any type, shown as plain text (never as markup). */
export function asText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  try {
    return JSON.stringify(value);
  } catch {
    return String(value);
  }
}

function classes(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(' ');
}

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';

export function Button(props: {
  onClick?: () => void;
  variant?: ButtonVariant | string;
  disabled?: boolean;
  className?: string;
  type?: 'button' | 'submit';
  children?: ComponentChildren;
}) {
  const variant = props.variant ?? 'primary';
  const look = variant === 'primary' || variant === 'danger' || variant === 'ghost' ? variant : 'secondary';
  return (
    <button
      type={props.type ?? 'button'}
      class={classes('orv-button', `orv-button--${look}`, props.className)}
      disabled={props.disabled}
      onClick={props.disabled ? undefined : props.onClick}
    >
      {props.children}
    </button>
  );
}

export function Spinner(props: { label?: string }) {
  return (
    <div class="orv-spinner" role="status">
      <span class="orv-spinner__ring" aria-hidden="true" />
      {props.label ? <span class="orv-spinner__label">{props.label}</span> : null}
    </div>
  );
}

export function Panel(props: { className?: string; children?: ComponentChildren }) {
  return <div class={classes('orv-glass', 'orv-panel-hover', 'orv-panel', props.className)}>{props.children}</div>;
}

export function PageHeader(props: {
  title: ComponentChildren;
  subtitle?: ComponentChildren;
  right?: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <header class="orv-page-header">
      <div class="orv-page-header__main">
        <span class="orv-eyebrow">ORVANE launcher</span>
        <h1 class="orv-section-title">{props.title}</h1>
        {props.subtitle !== undefined && props.subtitle !== null && props.subtitle !== '' ? (
          <p class="orv-section-subtitle orv-page-header__subtitle">{props.subtitle}</p>
        ) : null}
        {props.children}
      </div>
      {props.right !== undefined && props.right !== null ? <div class="orv-page-header__right">{props.right}</div> : null}
    </header>
  );
}

export type PillStatus = 'online' | 'offline' | 'error' | 'starting' | 'unknown';
const PILL_STATUSES: PillStatus[] = ['online', 'offline', 'error', 'starting', 'unknown'];

export function StatusPill(props: { label: unknown; status: PillStatus | string }) {
  const status = PILL_STATUSES.includes(props.status as PillStatus) ? props.status : 'unknown';
  return <span class={`orv-pill orv-pill--${status}`}>{asText(props.label)}</span>;
}

export function StatCard(props: { title: string; value: unknown; status?: PillStatus | string }) {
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

export function EmptyState(props: { title: string; description: string }) {
  return (
    <div class="orv-glass orv-empty-state">
      <span class="orv-eyebrow">ORVANE</span>
      <div class="orv-empty-state__title">{props.title}</div>
      <p class="orv-empty-state__description">{props.description}</p>
    </div>
  );
}

export function AlertBox(props: { title: string; message: unknown; actions?: ComponentChildren }) {
  return (
    <div class="orv-alert" role="alert">
      <h3 class="orv-alert__title">{props.title}</h3>
      <p class="orv-alert__message">{asText(props.message)}</p>
      {props.actions ? <div class="orv-alert__actions">{props.actions}</div> : null}
    </div>
  );
}

export interface StepItem {
  title: string;
  done: boolean;
  active: boolean;
}

export function StepList(props: { items: StepItem[] }) {
  return (
    <ol class="orv-steps">
      {props.items.map((item, index) => (
        <li
          key={index}
          class={classes('orv-step', item.done ? 'orv-step--done' : item.active ? 'orv-step--active' : 'orv-step--idle')}
        >
          {item.title}
        </li>
      ))}
    </ol>
  );
}

export function BrandWordmark() {
  return (
    <span class="orv-brand-wordmark" aria-label="ORVANE">
      <span class="orv-brand-wordmark__or">OR</span>
      <span class="orv-brand-wordmark__vane">
        V<span class="orv-brand-wordmark__id">A</span>NE
      </span>
    </span>
  );
}

export function BrandMark(props: { size: number }) {
  return <img class="orv-brand-mark" src="/brand/orvane-icon-dark.svg" width={props.size} height={props.size} alt="" />;
}

export function Icon(props: { src: string; size: number }) {
  return <img class="orv-icon" src={props.src} width={props.size} height={props.size} alt="" aria-hidden="true" />;
}
