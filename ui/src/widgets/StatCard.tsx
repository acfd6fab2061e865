import { asText } from './asText';
import { Panel } from './Panel';
import { StatusPill } from './StatusPill';

// A span a word, kept on one line: a name such as "RU-1" is no place to break a line.
function wholeWords(text: string) {
  return text.split(/(\s+)/).map((part, index) =>
    index % 2 === 1 || part === '' ? (
      part
    ) : (
      <span key={index} class="orv-stat-card__word">
        {part}
      </span>
    ),
  );
}

// The words in two lines of about the same number of characters; none for fewer than two words.
function twoLines(text: string): [string, string] | null {
  const words = text.split(/\s+/).filter((word) => word !== '');
  if (words.length < 2) return null;
  const lengths = words.map((word) => Array.from(word).length);
  const total = lengths.reduce((sum, length) => sum + length, 0) + words.length - 1;
  let best = 1;
  let longest = Infinity;
  for (let cut = 1, first = -1; cut < words.length; cut++) {
    first += lengths[cut - 1] + 1;
    const longer = Math.max(first, total - first - 1);
    if (longer < longest) [best, longest] = [cut, longer];
  }
  return [words.slice(0, best).join(' '), words.slice(best).join(' ')];
}

export function StatCard(props: { title: string; value: unknown; status?: string }) {
  const status = props.status ?? 'unknown';
  const value = asText(props.value);
  const lines = twoLines(value);
  return (
    <Panel className="orv-stat-card">
      <div class="orv-stat-card__body">
        <div class="orv-stat-card__title">{wholeWords(props.title)}</div>
        <div class="orv-stat-card__value" data-first-line={lines?.[0]} data-second-line={lines?.[1]}>
          {wholeWords(value)}
        </div>
      </div>
      <StatusPill label={status} status={status} />
    </Panel>
  );
}
