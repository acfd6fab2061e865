// The one page under the shell's frame, chosen by `page` from the page table.
import { PageHeader } from '../widgets';
import { mayShowPage } from './access';
import { pageRow, type PageContext } from './pages';
import { isDevMode, selectedGameOf } from './state';

export type PageSwitchProps = Pick<PageContext, 'state' | 'store' | 'flows' | 'launch' | 'derived'>;

export function PageSwitch(props: PageSwitchProps) {
  const { state, store, launch, derived } = props;
  const row = pageRow(state.page);
  if (!row) return <PageHeader title="Неизвестная страница" />;
  return (
    <>
      {mayShowPage(state.page, derived)
        ? row.render({
            ...props,
            game: selectedGameOf(state),
            isDev: isDevMode(state),
            onPlay: () => launch(state.launchModeId),
            openDetail: (gameId: string) => store.patch({ selectedGameId: gameId, page: 'Game Detail' }),
          })
        : null}
    </>
  );
}
