import type { ComponentChildren } from 'preact';
import { classes } from './classes';

export function Panel(props: { className?: string; children?: ComponentChildren }) {
  return <div class={classes('orv-glass', 'orv-panel-hover', 'orv-panel', props.className)}>{props.children}</div>;
}
