// The shell's pages, one row each: the Sidebar entry, who may see the page and what it shows.
// The navigation, the access rules and the page switch all read this table, so a page is added here,
// with its id in pageIds.ts.
import type { ComponentChild } from 'preact';
import type { BootstrapModel, GameEntry } from '../bridge/types';
import { AchievementsScreen } from '../screens/AchievementsScreen';
import { DiagnosticsScreen } from '../screens/DiagnosticsScreen';
import { GameDetailScreen } from '../screens/GameDetailScreen';
import { GamesError, GamesScreen } from '../screens/GamesScreen';
import { HomeScreen } from '../screens/HomeScreen';
import { LogsScreen } from '../screens/LogsScreen';
import { ProfileScreen } from '../screens/ProfileScreen';
import { RewardsScreen } from '../screens/RewardsScreen';
import { ServerScreen } from '../screens/ServerScreen';
import { SettingsScreen } from '../screens/SettingsScreen';
import { fire, type Flows } from './flows';
import type { LogTab } from './logTabs';
import type { AccessFlags, PageAccess, PageId } from './pageIds';
import type { LauncherState, StateStore } from './state';
import { LAUNCHER_VERSION } from './texts';

export interface NavItemInfo {
  icon: string;
  label: string;
}

/** The root's derived values that the pages show. */
export interface Derived extends AccessFlags {
  model: BootstrapModel;
  isPlatformConnected: boolean;
  devWithoutPlatform: boolean;
  signedIn: boolean;
  tabs: LogTab[];
}

/** What a page's renderer receives from the root. */
export interface PageContext {
  state: LauncherState;
  store: StateStore;
  flows: Flows;
  launch: (modeId: string) => void;
  derived: Derived;
  game: GameEntry | null;
  isDev: boolean;
  onPlay: () => void;
  openDetail: (gameId: string) => void;
}

export interface PageRow {
  /** The Sidebar's entry; null for a page that only other pages open. */
  nav: NavItemInfo | null;
  /** The access flag that the page and its entry need. */
  access: PageAccess;
  /** The page under the frame; null while what it shows is missing (no selected game, no settings). */
  render: (context: PageContext) => ComponentChild;
}

export type PageTable = Record<PageId, PageRow>;

// The rows stand in the Sidebar's order.
export const PAGES = {
  Home: { nav: { label: 'Обзор', icon: '/icons/dashboard.svg' }, access: 'everyone', render: homePage },
  Games: { nav: { label: 'Библиотека', icon: '/icons/library_grid.svg' }, access: 'everyone', render: gamesPage },
  'Game Detail': { nav: null, access: 'everyone', render: gameDetailPage },
  Rewards: {
    nav: { label: 'Награды', icon: '/icons/reward_chest.svg' },
    access: 'everyone',
    render: ({ derived }) => <RewardsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />,
  },
  Achievements: {
    nav: { label: 'Достижения', icon: '/icons/quest_marker.svg' },
    access: 'everyone',
    render: ({ derived }) => (
      <AchievementsScreen model={derived.model} devWithoutPlatform={derived.devWithoutPlatform} />
    ),
  },
  Profile: { nav: { label: 'Профиль', icon: '/icons/user_badge.svg' }, access: 'everyone', render: profilePage },
  Server: { nav: { label: 'Сервер', icon: '/icons/server_control.svg' }, access: 'everyone', render: serverPage },
  Settings: { nav: { label: 'Настройки', icon: '/icons/admin_panel.svg' }, access: 'everyone', render: settingsPage },
  Logs: { nav: { label: 'Логи', icon: '/icons/logs.svg' }, access: 'canSeeLogs', render: logsPage },
  Diagnostics: {
    nav: { label: 'Диагностика', icon: '/icons/community_hub.svg' },
    access: 'canSeeDiagnostics',
    render: diagnosticsPage,
  },
} satisfies PageTable;

/** The pages that have a Sidebar entry. */
export type NavPageId = { [id in PageId]: (typeof PAGES)[id]['nav'] extends NavItemInfo ? id : never }[PageId];

/** Every page, in the table's order. */
export const PAGE_IDS = Object.keys(PAGES) as PageId[];

/** The row of a page id; null for an id that names no page. */
export function pageRow(page: string): PageRow | null {
  return Object.prototype.hasOwnProperty.call(PAGES, page) ? PAGES[page as PageId] : null;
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
  ) : state.gamesError !== '' ? (
    <div class="orv-screen">
      <GamesError reason={state.gamesError} />
    </div>
  ) : null;
}

function gamesPage({ state, store, flows, isDev, openDetail }: PageContext) {
  return (
    <GamesScreen
      games={state.games}
      gamesError={state.gamesError}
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
  return (
    <LogsScreen
      mode={state.mode}
      tabs={derived.tabs}
      onRefresh={() => fire(flows.readLogs())}
      onClearLauncherLog={flows.clearLauncherLog}
    />
  );
}

function diagnosticsPage({ state, flows }: PageContext) {
  return (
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
  );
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
