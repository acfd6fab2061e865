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

export function StatCard(props: { title: string; value: unknown; status?: string }) {
  const status = props.status ?? 'unknown';
  return (
    <Panel className="orv-stat-card">
      <div class="orv-stat-card__body">
        <div class="orv-stat-card__title">{wholeWords(props.title)}</div>
        <div class="orv-stat-card__value">{wholeWords(asText(props.value))}</div>
      </div>
      <StatusPill label={status} status={status} />
    </Panel>
  );
}
