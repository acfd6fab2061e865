import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { buildBootstrapModel } from '../bridge/models';
import type { BootstrapModel } from '../bridge/types';
import {
  AchievementsScreen,
  DiagnosticsScreen,
  GameDetailScreen,
  GamesScreen,
  HomeScreen,
  LogsScreen,
  ProfileScreen,
  RewardsScreen,
  ServerScreen,
  SettingsScreen,
} from '../screens/placeholders';
import { LoginScreen } from '../screens/LoginScreen';
import { AlertBox, Button, PageHeader, Spinner } from '../widgets';
import { accessFlags, visibleItems, type AccessFlags } from './access';
import { createFlows, fire } from './flows';
import { CompactHeader, ErrorBox, LaunchSteps, Sidebar, TopBar } from './Frame';
import { initialLauncherState, launchProgressLabel, selectedGameOf, type LauncherState, type StateStore } from './state';

export function LauncherApp() {
  const [state, setState] = useState<LauncherState>(initialLauncherState);
  // Flows read the latest state between their awaits, not the one of the render that started them.
  const store = useMemo<StateStore>(() => {
    let current = state;
    return {
      get: () => current,
      patch: (changes) => {
        current = { ...current, ...changes };
        setState(current);
      },
    };
  }, []);
  const flows = useMemo(() => createFlows(store), [store]);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    fire(flows.loadLauncherState());
  }, []);

  const selectedGame = selectedGameOf(state);
  const model = useMemo(() => buildBootstrapModel(state.bootstrapData), [state.bootstrapData]);
  const signedIn = state.user !== null;
  const isDev = state.mode === 'dev';
  const isPlatformConnected = model.source !== 'fallback';
  const devWithoutPlatform = isDev && !signedIn;
  const access = accessFlags(state.settings, state.user);
  const items = visibleItems(access);
  const itemsKey = items.join('|');

  useEffect(() => flows.autoCheckStatus(), [isDev, selectedGame?.id]);
  useEffect(() => {
    if (state.page === 'Diagnostics' && state.mode === 'dev') fire(flows.refreshLauncherPaths());
  }, [state.page, state.mode]);
  useEffect(() => {
    if (!items.includes(state.page as never) && state.page !== 'Game Detail') store.patch({ page: 'Home' });
  }, [state.page, itemsKey]);

  if (state.settings === null) {
    return (
      <div class="orv-loading">
        {state.startupError === '' ? (
          <Spinner label="Загрузка лаунчера..." />
        ) : (
          <AlertBox title="Сообщение лаунчера" message={state.startupError} />
        )}
      </div>
    );
  }

  if (state.mode === 'player' && !signedIn) {
    return (
      <div class="orv-login-view">
        <LoginScreen
          onLogin={(login, password, remember, code) => fire(flows.signIn(login, password, remember, code))}
          onContinueDevMode={() => fire(flows.continueInDevMode())}
          error={state.errorMessage}
          loading={state.authState === 'authenticating'}
          apiBaseUrl={state.settings.apiBaseUrl}
          allowDevMode={access.devToolsAllowed}
          twoFactorRequired={state.twoFactorRequired}
        />
        {state.sessionHint !== '' ? <p class="orv-login-view__hint">{state.sessionHint}</p> : null}
        {state.authState === 'offline' ? (
          <div class="orv-login-view__offline">
            <AlertBox
              title="Orvane API недоступен"
              message="Нет соединения с ORVANE. Проверьте интернет или попробуйте позже."
              actions={
                <>
                  <Button variant="secondary" onClick={() => fire(flows.runApiHealth())}>
                    Повторить
                  </Button>
                  <Button variant="secondary" onClick={flows.openWebsite}>
                    Открыть сайт
                  </Button>
                </>
              }
            />
          </div>
        ) : null}
      </div>
    );
  }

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
            devToolsAllowed={access.devToolsAllowed}
            signedIn={signedIn}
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
            showFixes={access.devToolsAllowed && isDev}
            failedCheckIndex={state.failedCheckIndex}
            onAction={(actionId) => fire(flows.runAction(actionId))}
            onFixConfig={() => flows.fixClientConfig(selectedGame?.id ?? 'aion35')}
            onRefreshStatus={() => fire(flows.refreshStatus())}
          />
          <div class="orv-page">
            <PageSwitch
              state={state}
              derived={{ model, isPlatformConnected, devWithoutPlatform, ...access }}
            />
          </div>
        </main>
      </div>
    </div>
  );
}

interface Derived extends AccessFlags {
  model: BootstrapModel;
  isPlatformConnected: boolean;
  devWithoutPlatform: boolean;
}

function PageSwitch(props: { state: LauncherState; derived: Derived }) {
  const { state, derived } = props;
  const game = selectedGameOf(state);
  switch (state.page) {
    case 'Home':
      return game ? <HomeScreen /> : null;
    case 'Games':
      return <GamesScreen />;
    case 'Game Detail':
      return game ? <GameDetailScreen title={String(game.title ?? '')} subtitle={game.subtitle} /> : null;
    case 'Rewards':
      return <RewardsScreen />;
    case 'Achievements':
      return <AchievementsScreen />;
    case 'Profile':
      return <ProfileScreen />;
    case 'Server':
      return <ServerScreen />;
    case 'Logs':
      return derived.canSeeLogs ? <LogsScreen /> : null;
    case 'Diagnostics':
      return derived.canSeeDiagnostics ? <DiagnosticsScreen /> : null;
    case 'Settings':
      return state.settings ? <SettingsScreen /> : null;
    default:
      return <PageHeader title="Неизвестная страница" />;
  }
}
