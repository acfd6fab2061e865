import { useEffect, useMemo } from 'preact/hooks';
import { buildBootstrapModel } from '../models/bootstrap';
import { PLAYER_MODE } from '../models/mode';
import { accessFlags, mayShowPage, visibleItems } from './access';
import { fire } from './flows';
import { parseLogTabs } from './logTabs';
import { ShellView } from './ShellView';
import { isDevMode, selectedGameOf } from './state';
import { LoadingView, LoginView } from './StartViews';
import { useLauncher } from './useLauncher';

/** The page's root: holds the state, runs the automatic effects and picks the loading, login or shell view. */
export function LauncherApp() {
  const { state, store, flows } = useLauncher();

  const selectedGame = selectedGameOf(state);
  const model = useMemo(() => buildBootstrapModel(state.bootstrapData), [state.bootstrapData]);
  const signedIn = state.user !== null;
  const isDev = isDevMode(state);
  const isPlatformConnected = model.source !== 'fallback';
  const devWithoutPlatform = isDev && !signedIn;
  const access = accessFlags(state.settings, state.user);
  const items = visibleItems(access);
  const itemsKey = items.join('|');
  const tabs = useMemo(() => parseLogTabs(state.logLines), [state.logLines]);

  useEffect(() => flows.autoCheckStatus(), [isDev, selectedGame?.id]);
  useEffect(() => {
    if (state.page === 'Diagnostics' && isDev) fire(flows.refreshLauncherPaths());
  }, [state.page, state.mode]);
  // A page whose access is lost sends the user home; the items change exactly when the page flags do.
  useEffect(() => {
    if (!mayShowPage(state.page, access)) store.patch({ page: 'Home' });
  }, [state.page, itemsKey]);

  if (state.settings === null) return <LoadingView startupError={state.startupError} />;
  if (state.mode === PLAYER_MODE && !signedIn) {
    return <LoginView state={state} flows={flows} devToolsAllowed={access.devToolsAllowed} />;
  }
  return (
    <ShellView
      state={state}
      store={store}
      flows={flows}
      items={items}
      derived={{ model, isPlatformConnected, devWithoutPlatform, signedIn, tabs, ...access }}
    />
  );
}
