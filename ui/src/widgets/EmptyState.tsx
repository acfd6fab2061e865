export function EmptyState(props: { title: string; description: string }) {
  return (
    <div class="orv-glass orv-empty-state">
      <span class="orv-eyebrow">ORVANE</span>
      <div class="orv-empty-state__title">{props.title}</div>
      <p class="orv-empty-state__description">{props.description}</p>
    </div>
  );
}
