import { useEffect, useState } from 'preact/hooks';
import type { LogTab } from '../app/logTabs';
import { DEV_MODE } from '../models/mode';
import { Button, PageHeader } from '../widgets';

export interface LogsScreenProps {
  mode: string;
  tabs: LogTab[];
  onRefresh: () => void;
  onClearLauncherLog: () => void;
}

// The embedded view offers the asynchronous clipboard only to secure pages; elsewhere the
// selection is copied the old way.
function copyBySelection(text: string): void {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  try {
    document.execCommand('copy');
  } catch {
    // Nothing more can be done without a clipboard.
  } finally {
    area.remove();
  }
}

export function LogViewer(props: { tabs: LogTab[]; onRefresh: () => void; onClearLauncherLog: () => void }) {
  const { tabs } = props;
  const firstId = tabs[0]?.id ?? '';
  const [selectedTabId, setSelectedTabId] = useState(firstId);

  // A tab that is gone after a refresh falls back to the first one.
  useEffect(() => {
    if (selectedTabId === '' || !tabs.some((tab) => tab.id === selectedTabId)) {
      if (selectedTabId !== firstId) setSelectedTabId(firstId);
    }
  }, [tabs, selectedTabId]);

  const shown = tabs.find((tab) => tab.id === selectedTabId) ?? tabs[0];
  const text = shown ? shown.content.join('\n').trim() : '';

  const copy = () => {
    const clipboard = navigator.clipboard;
    if (clipboard?.writeText) clipboard.writeText(text).catch(() => copyBySelection(text));
    else copyBySelection(text);
  };

  return (
    <div class="orv-glass orv-log-viewer">
      <div class="orv-log-viewer__bar">
        <div class="orv-log-viewer__tabs" role="tablist">
          {tabs.map((tab, index) => (
            <button
              key={index}
              type="button"
              role="tab"
              aria-selected={tab === shown}
              title={tab.id}
              class={`orv-log-tab${tab === shown ? ' orv-log-tab--active' : ''}`}
              onClick={() => setSelectedTabId(tab.id)}
            >
              {tab.title}
            </button>
          ))}
        </div>
        <div class="orv-actions orv-log-viewer__actions">
          <Button variant="secondary" onClick={props.onRefresh}>
            Обновить
          </Button>
          <Button variant="secondary" disabled={text === ''} onClick={copy}>
            Копировать
          </Button>
          <Button variant="danger" onClick={props.onClearLauncherLog}>
            Очистить лог лаунчера
          </Button>
        </div>
      </div>
      {text !== '' ? (
        <pre class="orv-log-text">{text}</pre>
      ) : (
        <div class="orv-log-empty">
          <div class="orv-log-empty__title">Логи пока пустые</div>
          <div class="orv-muted">Нажмите «Обновить» после запуска или действия лаунчера.</div>
        </div>
      )}
    </div>
  );
}

export function LogsScreen(props: LogsScreenProps) {
  const isDev = props.mode === DEV_MODE;
  const tabs = isDev ? props.tabs : props.tabs.filter((tab) => tab.id === 'launcher');
  return (
    <div class="orv-screen">
      <PageHeader title="Логи" subtitle={isDev ? 'Логи лаунчера и Aion' : 'Только логи лаунчера'} />
      <LogViewer tabs={tabs} onRefresh={props.onRefresh} onClearLauncherLog={props.onClearLauncherLog} />
    </div>
  );
}
