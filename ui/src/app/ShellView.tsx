// The shell: the frame (Sidebar, CompactHeader, TopBar, step list, error box) around one page.
import { BUILT_IN_GAME_ID } from '../models/games';
import { fire, type Flows } from './flows';
import { CompactHeader, ErrorBox, LaunchSteps, Sidebar, TopBar } from './Frame';
import type { Derived, NavPageId } from './pages';
import { PageSwitch } from './PageSwitch';
import { isDevMode, launchProgressLabel, selectedGameOf, type LauncherState, type StateStore } from './state';

export interface ShellViewProps {
  state: LauncherState;
  store: StateStore;
  flows: Flows;
  items: NavPageId[];
  derived: Derived;
}

export function ShellView(props: ShellViewProps) {
  const { state, store, flows, items, derived } = props;
  const selectedGame = selectedGameOf(state);
  const isDev = isDevMode(state);
  const launch = (modeId: string) => fire(isDev ? flows.devLaunch(modeId) : flows.playerLaunch(modeId));
  const showSpinner = state.launchKind !== 'none' && (state.playerStep >= 0 || state.devStep >= 0);

  return (
    <div class="orv-launcher-shell">
      <div class="orv-shell-content">
        <Sidebar
          items={items}
          page={state.page}
          isDev={isDev}
          settings={state.settings}
          onNavigate={(page) => store.patch({ page })}
        />
        <main class="orv-app-main">
          <CompactHeader mode={state.mode} />
          <TopBar
            mode={state.mode}
            settings={state.settings}
            authState={state.authState}
            devToolsAllowed={derived.devToolsAllowed}
            signedIn={derived.signedIn}
            progressLabel={launchProgressLabel(state)}
            showSpinner={showSpinner}
            onToggleMode={() => fire(flows.toggleMode())}
            onLaunch={() => launch(state.launchModeId)}
            onLegacyLaunch={() => fire(flows.devLaunch('legacyQuorixLauncher'))}
            onSignOut={() => fire(flows.signOut())}
          />
          <LaunchSteps launchKind={state.launchKind} playerStep={state.playerStep} devStep={state.devStep} />
          <ErrorBox
            message={state.errorMessage}
            showFixes={derived.devToolsAllowed && isDev}
            failedCheckIndex={state.failedCheckIndex}
            onAction={(actionId) => fire(flows.runAction(actionId))}
            onFixConfig={() => flows.fixClientConfig(selectedGame?.id ?? BUILT_IN_GAME_ID)}
            onRefreshStatus={() => fire(flows.refreshStatus())}
          />
          <div class="orv-page">
            <PageSwitch state={state} store={store} flows={flows} launch={launch} derived={derived} />
          </div>
        </main>
      </div>
    </div>
  );
}
