import type { ComponentChildren } from 'preact';
import { classes } from './classes';

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'ghost';

export function Button(props: {
  onClick?: () => void;
  variant?: string;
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
