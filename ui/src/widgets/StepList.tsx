import { classes } from './classes';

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
          class={classes(
            'orv-step',
            item.done ? 'orv-step--done' : item.active ? 'orv-step--active' : 'orv-step--idle',
          )}
        >
          {item.title}
        </li>
      ))}
    </ol>
  );
}
