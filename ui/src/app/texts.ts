export type PageId =
  | 'Home'
  | 'Games'
  | 'Game Detail'
  | 'Rewards'
  | 'Achievements'
  | 'Profile'
  | 'Server'
  | 'Logs'
  | 'Diagnostics'
  | 'Settings';

export const UI_TEXTS = {
  modes: { dev: 'Dev Local Mode', player: 'Player Mode', offline: 'Offline/Fallback' },
  connection: {
    platformNotSignedIn: 'Orvane: вход не выполнен',
    platformSignInAllowedInDev: 'допустимо в Dev Mode',
    platformSignInRequiredInPlayer: 'требуется для Player Mode',
  },
} as const;

export interface NavItemInfo {
  icon: string;
  label: string;
}

export const NAV_ITEM_INFO: Record<string, NavItemInfo> = {
  Home: { label: 'Обзор', icon: '/icons/dashboard.svg' },
  Games: { label: 'Библиотека', icon: '/icons/library_grid.svg' },
  Rewards: { label: 'Награды', icon: '/icons/reward_chest.svg' },
  Achievements: { label: 'Достижения', icon: '/icons/quest_marker.svg' },
  Profile: { label: 'Профиль', icon: '/icons/user_badge.svg' },
  Server: { label: 'Сервер', icon: '/icons/server_control.svg' },
  Logs: { label: 'Логи', icon: '/icons/logs.svg' },
  Diagnostics: { label: 'Диагностика', icon: '/icons/community_hub.svg' },
  Settings: { label: 'Настройки', icon: '/icons/admin_panel.svg' },
};

// The build's version; the page's own tests run without the build and see the default.
export const LAUNCHER_VERSION: string = import.meta.env.VITE_ORVANE_VERSION || '0.1.0';
