export function BrandMark(props: { size: number }) {
  return <img class="orv-brand-mark" src="/brand/orvane-icon-dark.svg" width={props.size} height={props.size} alt="" />;
}
