import type { BootstrapModel } from '../bridge/types';
import { EmptyState, PageHeader, Panel } from '../widgets';

/** The notes that Rewards and Achievements show under their header. */
function AccountNotes(props: { model: BootstrapModel; devWithoutPlatform: boolean }) {
  return (
    <>
      {props.devWithoutPlatform ? (
        <div class="orv-note orv-note--slate">
          В Dev Mode платформенный API не обязателен: показывается только fallback-превью.
        </div>
      ) : null}
      {props.model.source === 'fallback' ? (
        <div class="orv-note orv-note--light-cyan">Данные ORVANE ещё не загружены</div>
      ) : null}
    </>
  );
}

export interface AccountListProps {
  model: BootstrapModel;
  devWithoutPlatform: boolean;
  title: string;
  subtitle: string;
  items: unknown[];
  emptyTitle: string;
  emptyDescription: string;
  /** The grid's column class from 1024 px wide. */
  gridClass: 'orv-grid--lg-2' | 'orv-grid--lg-3';
  itemTitle: (item: unknown) => string;
  itemText: (item: unknown) => string;
}

/** A page of the bootstrap data's rewards or achievements: one panel per item, or an empty state. */
export function AccountList(props: AccountListProps) {
  return (
    <div class="orv-screen">
      <PageHeader title={props.title} subtitle={props.subtitle} />
      <AccountNotes model={props.model} devWithoutPlatform={props.devWithoutPlatform} />
      {props.items.length === 0 ? (
        <EmptyState title={props.emptyTitle} description={props.emptyDescription} />
      ) : (
        <div class={`orv-grid ${props.gridClass}`}>
          {props.items.map((item, index) => (
            <Panel key={index}>
              <div class="orv-item-title">{props.itemTitle(item)}</div>
              <div class="orv-item-text orv-muted">{props.itemText(item)}</div>
            </Panel>
          ))}
        </div>
      )}
    </div>
  );
}
