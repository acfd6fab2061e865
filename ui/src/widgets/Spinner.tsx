export function Spinner(props: { label?: string }) {
  return (
    <div class="orv-spinner" role="status">
      <span class="orv-spinner__ring" aria-hidden="true" />
      {props.label ? <span class="orv-spinner__label">{props.label}</span> : null}
    </div>
  );
}
