import type { ComponentChildren } from 'preact';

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
      {props.right !== undefined && props.right !== null ? (
        <div class="orv-page-header__right">{props.right}</div>
      ) : null}
    </header>
  );
}
