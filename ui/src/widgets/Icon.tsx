export function Icon(props: { src: string; size: number }) {
  return <img class="orv-icon" src={props.src} width={props.size} height={props.size} alt="" aria-hidden="true" />;
}
