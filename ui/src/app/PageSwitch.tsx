// The one page under the shell's frame, chosen by `page`.
import type { ComponentChild } from 'preact';
import type { BootstrapModel, GameEntry } from '../bridge/types';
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
import { PageHeader } from '../widgets';
import type { AccessFlags } from './access';
import { fire, type Flows } from './flows';
import type { LogTab } from './logTabs';
import { selectedGameOf, type LauncherState, type StateStore } from './state';
import { LAUNCHER_VERSION, type PageId } from './texts';

export interface Derived extends AccessFlags {
  model: BootstrapModel;
  isPlatformConnected: boolean;
  devWithoutPlatform: boolean;
  signedIn: boolean;
  tabs: LogTab[];
}

export interface PageSwitchProps {
  state: LauncherState;
  store: StateStore;
  flows: Flows;
  launch: (modeId: string) => void;
  derived: Derived;
}

interface PageContext extends PageSwitchProps {
  game: GameEntry | null;
  isDev: boolean;
  onPlay: () => void;
  openDetail: (gameId: string) => void;
}

function homePage({ state, flows, derived, game, isDev, onPlay }: PageContext) {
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
}

function gamesPage({ state, store, flows, isDev, openDetail }: PageContext) {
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
}

function gameDetailPage({ state, store, flows, game, isDev, onPlay }: PageContext) {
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
}

function profilePage({ state, flows, derived }: PageContext) {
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
}

function serverPage({ state, flows, derived }: PageContext) {
  return (
    <ServerScreen
      model={derived.model}
      status={state.gameStatus}
      canControlServer={derived.canControlServer}
      onAction={(actionId) => fire(flows.runAction(actionId))}
    />
  );
}

function logsPage({ state, flows, derived }: PageContext) {
  return derived.canSeeLogs ? (
    <LogsScreen
      mode={state.mode}
      tabs={derived.tabs}
      onRefresh={() => fire(flows.readLogs())}
      onClearLauncherLog={flows.clearLauncherLog}
    />
  ) : null;
}

function diagnosticsPage({ state, flows, derived }: PageContext) {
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
}

function settingsPage({ state, flows, derived }: PageContext) {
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
}

const PAGES: Record<PageId, (context: PageContext) => ComponentChild> = {
  Home: homePage,
  Games: gamesPage,
  'Game Detail': gameDetailPage,
  Rewards: ({ derived }) => <RewardsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />,
  Achievements: ({ derived }) => (
    <AchievementsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />
  ),
  Profile: profilePage,
  Server: serverPage,
  Logs: logsPage,
  Diagnostics: diagnosticsPage,
  Settings: settingsPage,
};

export function PageSwitch(props: PageSwitchProps) {
  const { state, store, launch } = props;
  const render = Object.prototype.hasOwnProperty.call(PAGES, state.page) ? PAGES[state.page as PageId] : null;
  if (!render) return <PageHeader title="Неизвестная страница" />;
  return (
    <>
      {render({
        ...props,
        game: selectedGameOf(state),
        isDev: state.mode === 'dev',
        onPlay: () => launch(state.launchModeId),
        openDetail: (gameId: string) => store.patch({ selectedGameId: gameId, page: 'Game Detail' }),
      })}
    </>
  );
}
