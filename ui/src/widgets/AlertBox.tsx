import type { ComponentChildren } from 'preact';
import { asText } from './asText';

export function AlertBox(props: { title: string; message: unknown; actions?: ComponentChildren }) {
  return (
    <div class="orv-alert" role="alert">
      <h3 class="orv-alert__title">{props.title}</h3>
      <p class="orv-alert__message">{asText(props.message)}</p>
      {props.actions ? <div class="orv-alert__actions">{props.actions}</div> : null}
    </div>
  );
}

/** The launcher's own message: why something the page needs could not be had. */
export function LauncherMessage(props: { message: unknown }) {
  return <AlertBox title="Сообщение лаунчера" message={props.message} />;
}
