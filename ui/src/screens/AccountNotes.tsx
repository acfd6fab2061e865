import type { BootstrapModel } from '../bridge/types';

/** The notes that Rewards and Achievements show under their header. */
export function AccountNotes(props: { model: BootstrapModel; devWithoutPlatform: boolean }) {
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
