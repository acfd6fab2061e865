import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';

/** A mounted tree with small helpers to read and click it. */
export function mount(node: ComponentChild) {
  const root = document.createElement('div');
  document.body.appendChild(root);
  // act flushes a synchronous callback before it returns; its promise adds nothing here.
  void act(() => render(node, root));
  const buttons = () => Array.from(root.querySelectorAll('button'));
  const button = (label: string): HTMLButtonElement => {
    const found = buttons().find((b) => b.textContent?.trim() === label);
    if (!found)
      throw new Error(
        `no button "${label}" in: ${buttons()
          .map((b) => b.textContent)
          .join(' | ')}`,
      );
    return found;
  };
  return {
    root,
    text: () => root.textContent ?? '',
    all: (selector: string) => Array.from(root.querySelectorAll(selector)).map((el) => el.textContent ?? ''),
    button,
    labels: () => buttons().map((b) => b.textContent?.trim() ?? ''),
    click: (label: string) => void act(() => button(label).click()),
    rerender: (next: ComponentChild) => void act(() => render(next, root)),
    unmount: () => {
      render(null, root);
      root.remove();
    },
  };
}
