import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { buildBootstrapModel } from '../bridge/models';
import type { BootstrapModel } from '../bridge/types';
import { AchievementsScreen } from '../screens/AchievementsScreen';
import { DiagnosticsScreen } from '../screens/DiagnosticsScreen';
import { GameDetailScreen } from '../screens/GameDetailScreen';
import { GamesScreen } from '../screens/GamesScreen';
import { HomeScreen } from '../screens/HomeScreen';
import { LogsScreen } from '../screens/LogsScreen';
import { ProfileScreen } from '../screens/ProfileScreen';
import { RewardsScreen } from '../screens/RewardsScreen';
import { ServerScreen } from '../screens/ServerScreen';
import { SettingsScreen } from '../screens/SettingsScreen';
import { LoginScreen } from '../screens/LoginScreen';
import { AlertBox, Button, PageHeader, Spinner } from '../widgets';
import { accessFlags, visibleItems, type AccessFlags } from './access';
import { createFlows, fire, type Flows } from './flows';
import { parseLogTabs, type LogTab } from './logTabs';
import { CompactHeader, ErrorBox, LaunchSteps, Sidebar, TopBar } from './Frame';
import { initialLauncherState, launchProgressLabel, selectedGameOf, type LauncherState, type StateStore } from './state';
import { LAUNCHER_VERSION } from './texts';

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
  const tabs = useMemo(() => parseLogTabs(state.logLines), [state.logLines]);

  useEffect(() => flows.autoCheckStatus(), [isDev, selectedGame?.id]);
  useEffect(() => {
    if (state.page === 'Diagnostics' && state.mode === 'dev') fire(flows.refreshLauncherPaths());
  }, [state.page, state.mode]);
  useEffect(() => {
    if (!items.includes(state.page as never) && state.page !== 'Game Detail') store.patch({ page: 'Home' });
  }, [state.page, itemsKey]);

  if (state.settings === null) {
    return (
      <main class="orv-loading">
        {state.startupError === '' ? (
          <Spinner label="Загрузка лаунчера..." />
        ) : (
          <AlertBox title="Сообщение лаунчера" message={state.startupError} />
        )}
      </main>
    );
  }

  if (state.mode === 'player' && !signedIn) {
    return (
      <main class="orv-login-view">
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
      </main>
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
              store={store}
              flows={flows}
              launch={launch}
              derived={{ model, isPlatformConnected, devWithoutPlatform, signedIn, tabs, ...access }}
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
  signedIn: boolean;
  tabs: LogTab[];
}

function PageSwitch(props: {
  state: LauncherState;
  store: StateStore;
  flows: Flows;
  launch: (modeId: string) => void;
  derived: Derived;
}) {
  const { state, store, flows, launch, derived } = props;
  const game = selectedGameOf(state);
  const isDev = state.mode === 'dev';
  const onPlay = () => launch(state.launchModeId);
  const openDetail = (gameId: string) => store.patch({ selectedGameId: gameId, page: 'Game Detail' });
  switch (state.page) {
    case 'Home':
      return game ? (
        <HomeScreen
          gameTitle={game.title}
          model={derived.model}
          onPlay={onPlay}
          isDev={isDev}
          isPlatformConnected={derived.isPlatformConnected}
          lastLaunchNote={state.lastLaunchNote}
          status={state.gameStatus}
          onRefreshLocalStatus={() => fire(flows.refreshStatus())}
          onLocalAction={(actionId) => fire(flows.runAction(actionId))}
          onDevPlay={() => fire(flows.devLaunch(state.launchModeId))}
        />
      ) : null;
    case 'Games':
      return (
        <GamesScreen
          games={state.games}
          isDev={isDev}
          onPlay={(gameId) => fire(flows.playGame(gameId))}
          onDetails={openDetail}
          onManage={openDetail}
          onLogs={() => store.patch({ page: 'Logs' })}
        />
      );
    case 'Game Detail':
      return game ? (
        <GameDetailScreen
          game={game}
          status={state.gameStatus}
          launchModeId={state.launchModeId}
          onLaunchModeChange={(launchModeId) => store.patch({ launchModeId })}
          onPlay={onPlay}
          isDev={isDev}
          lastLaunchNote={state.lastLaunchNote}
          onAction={(actionId) => {
            if (actionId === 'fixConfig') flows.fixClientConfig(game.id);
            else if (actionId === 'openLogs') flows.openProjectPath('launcherLogs');
            else fire(flows.runAction(actionId));
          }}
          onOpenDiscoveryReport={() => flows.openProjectPath('aionDiscoveryReport')}
          onOpenClientRequirements={() => flows.openProjectPath('aionClientRequirements')}
          onOpenReplacementPlan={() => flows.openProjectPath('aionReplacementPlan')}
        />
      ) : null;
    case 'Rewards':
      return <RewardsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />;
    case 'Achievements':
      return <AchievementsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />;
    case 'Profile':
      return (
        <ProfileScreen
          model={derived.model}
          gameLinkStatus={state.gameLinkStatus}
          devWithoutPlatform={derived.devWithoutPlatform}
          onCreateCode={() => fire(flows.changeGameLink('create'))}
          onConfirmCode={(code) => fire(flows.changeGameLink('confirm', code))}
          onUnlink={() => fire(flows.changeGameLink('unlink'))}
        />
      );
    case 'Server':
      return (
        <ServerScreen
          model={derived.model}
          status={state.gameStatus}
          canControlServer={derived.canControlServer}
          onAction={(actionId) => fire(flows.runAction(actionId))}
        />
      );
    case 'Logs':
      return derived.canSeeLogs ? (
        <LogsScreen
          mode={state.mode}
          tabs={derived.tabs}
          onRefresh={() => fire(flows.readLogs())}
          onClearLauncherLog={flows.clearLauncherLog}
        />
      ) : null;
    case 'Diagnostics':
      return derived.canSeeDiagnostics ? (
        <DiagnosticsScreen
          mode={state.mode}
          diagnosticsText={state.diagnosticsText}
          smokeResult={state.smokeResult}
          captureResult={state.captureResult}
          supportBundlePath={state.supportBundlePath}
          launcherPaths={state.launcherPaths}
          apiHealth={state.apiHealthText}
          onRunApiHealth={() => fire(flows.runApiHealth())}
          onRunApiSmokeTest={() => fire(flows.runApiSmokeTest())}
          onCaptureContracts={() => fire(flows.captureContracts())}
          onExportSupportBundle={() => fire(flows.exportBundle())}
          onRunDiagnostics={() => fire(flows.runDiagnostics())}
          onRefreshLauncherPaths={() => fire(flows.refreshLauncherPaths())}
          onOpenWebsite={flows.openWebsite}
        />
      ) : null;
    case 'Settings':
      return state.settings ? (
        <SettingsScreen
          settings={state.settings}
          launcherVersion={LAUNCHER_VERSION}
          canEditAdvanced={derived.canEditAdvanced}
          canLogout={derived.signedIn}
          onChange={flows.editSetting}
          onSave={() => fire(flows.saveSettings())}
          onReset={() => fire(flows.resetSettings())}
          onLogout={() => fire(flows.signOut())}
          onRunPreflightInstructions={() => flows.openProjectPath('shellSetup')}
          onOpenShellSetup={() => flows.openProjectPath('shellSetup')}
        />
      ) : null;
    default:
      return <PageHeader title="Неизвестная страница" />;
  }
}
