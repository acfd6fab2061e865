import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { BrandWordmark, Button, StatCard, StatusPill, StepList, asText } from '../src/widgets';

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.appendChild(root);
});
afterEach(() => {
  render(null, root);
  root.remove();
});

describe('widgets', () => {
  it.each([
    [undefined, 'orv-button orv-button--primary'],
    ['secondary', 'orv-button orv-button--secondary'],
    ['danger', 'orv-button orv-button--danger'],
    ['ghost', 'orv-button orv-button--ghost'],
    ['odd', 'orv-button orv-button--secondary'],
  ])('Button variant %s', (variant, className) => {
    render(
      <Button variant={variant} className="extra">
        x
      </Button>,
      root,
    );
    expect(root.querySelector('button')?.className).toBe(`${className} extra`);
  });

  it('a disabled button ignores clicks', () => {
    let clicks = 0;
    render(
      <Button disabled onClick={() => clicks++}>
        x
      </Button>,
      root,
    );
    root.querySelector('button')!.click();
    expect(clicks).toBe(0);
    expect(root.querySelector('button')!.disabled).toBe(true);
  });

  it.each([
    ['online', 'orv-pill orv-pill--online'],
    ['error', 'orv-pill orv-pill--error'],
    ['nonsense', 'orv-pill orv-pill--unknown'],
  ])('StatusPill %s', (status, className) => {
    render(<StatusPill label={{ a: 1 }} status={status} />, root);
    expect(root.querySelector('span')?.className).toBe(className);
    expect(root.textContent).toBe('{"a":1}');
  });

  it('StatCard labels its pill with the status word, "unknown" by default', () => {
    render(<StatCard title="Версия лаунчера" value={0} />, root);
    expect(root.querySelector('.orv-pill')?.textContent).toBe('unknown');
    expect(root.querySelector('.orv-stat-card__value')?.textContent).toBe('0');
  });

  it.each<[string, string[]]>([
    ['ORVANE RU / RU-1', ['ORVANE', 'RU', '/', 'RU-1']],
    ['  Не обязателен\n(Dev) ', ['Не', 'обязателен', '(Dev)']],
    ['', []],
  ])('StatCard shows %j unchanged, each word in one piece that no line break splits', (text, words) => {
    render(<StatCard title={text} value={text} />, root);
    for (const part of ['title', 'value']) {
      const element = root.querySelector(`.orv-stat-card__${part}`)!;
      expect(element.textContent).toBe(text);
      expect(Array.from(element.querySelectorAll('.orv-stat-card__word')).map((word) => word.textContent)).toEqual(
        words,
      );
    }
  });

  // The unseen copy of the value that the card is never narrower than (theme.css): two lines of
  // about the same length, none for a single word.
  it.each<[string, string | null, string | null]>([
    ['Не обязателен (Dev)', 'Не обязателен', '(Dev)'],
    ['ORVANE RU / RU-1', 'ORVANE', 'RU / RU-1'],
    ['  aaaa\nb  cc ', 'aaaa', 'b cc'],
    ['a bb ccc ddddd', 'a bb ccc', 'ddddd'],
    ['Подключен', null, null],
    ['', null, null],
  ])('StatCard gives %j the two lines %j and %j to be at least as wide as', (text, first, second) => {
    render(<StatCard title="Платформенный API" value={text} />, root);
    const value = root.querySelector('.orv-stat-card__value')!;
    expect([value.getAttribute('data-first-line'), value.getAttribute('data-second-line')]).toEqual([first, second]);
  });

  it('StepList marks done, active and idle steps', () => {
    render(
      <StepList
        items={[
          { title: 'a', done: true, active: false },
          { title: 'b', done: false, active: true },
          { title: 'c', done: false, active: false },
        ]}
      />,
      root,
    );
    expect(Array.from(root.querySelectorAll('li')).map((li) => li.className)).toEqual([
      'orv-step orv-step--done',
      'orv-step orv-step--active',
      'orv-step orv-step--idle',
    ]);
  });

  it('BrandWordmark splits the word into its coloured parts', () => {
    render(<BrandWordmark />, root);
    expect(root.querySelector('.orv-brand-wordmark__or')?.textContent).toBe('OR');
    expect(root.querySelector('.orv-brand-wordmark__vane')?.textContent).toBe('VANE');
    expect(root.querySelector('.orv-brand-wordmark__id')?.textContent).toBe('A');
  });

  it.each([
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
    ['<b>x</b>', '<b>x</b>'],
    [[1, 'a'], '[1,"a"]'],
  ])('asText(%j)', (value, expected) => {
    expect(asText(value)).toBe(expected);
  });
});
