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
