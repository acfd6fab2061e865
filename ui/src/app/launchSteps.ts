// The two launch pipelines' steps. The state keeps a step's position (-1 while no launch runs);
// code names a step by its id and the position follows from the list.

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

export type PlayerStepId = (typeof PLAYER_LAUNCH_STEPS)[number]['id'];
export type DevStepId = (typeof DEV_LAUNCH_STEPS)[number]['id'];

/** The step position of a pipeline that is not running. */
export const NO_STEP = -1;

export const playerStepAt = (id: PlayerStepId): number => PLAYER_LAUNCH_STEPS.findIndex((step) => step.id === id);
export const devStepAt = (id: DevStepId): number => DEV_LAUNCH_STEPS.findIndex((step) => step.id === id);

/** The dev step at a position, or undefined outside the list. */
export const devStepIdOf = (position: number): DevStepId | undefined => DEV_LAUNCH_STEPS[position]?.id;
