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

export const PLAYER_LAUNCH_STEPS = [
  { id: 'authCheck', title: 'Проверка авторизации' },
  { id: 'bootstrapLoad', title: 'Загрузка bootstrap' },
  { id: 'versionCheck', title: 'Проверка версии лаунчера' },
  { id: 'serverStatusCheck', title: 'Проверка статуса сервера' },
  { id: 'gameLinkCheck', title: 'Проверка привязки игры' },
  { id: 'launchTokenCreate', title: 'Создание launch token' },
  { id: 'clientCheck', title: 'Проверка локального клиента' },
  { id: 'gameStart', title: 'Запуск игры' },
] as const;

export const DEV_LAUNCH_STEPS = [
  { id: 'databaseCheck', title: 'Проверка локальной базы' },
  { id: 'loginServerCheck', title: 'Проверка Login Server' },
  { id: 'gsAuthCheck', title: 'Проверка GS Auth' },
  { id: 'gameServerCheck', title: 'Проверка Game Server' },
  { id: 'clientConfigCheck', title: 'Проверка client config.ini' },
  { id: 'countryConfigCheck', title: 'Проверка cc.ini' },
  { id: 'launchModeCheck', title: 'Проверка launch mode' },
  { id: 'aionStart', title: 'Запуск Aion' },
] as const;

export const LAUNCHER_VERSION = '0.1.0';
