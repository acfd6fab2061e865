export const UI_TEXTS = {
  modes: { dev: 'Dev Local Mode', player: 'Player Mode', offline: 'Offline/Fallback' },
  connection: {
    platformNotSignedIn: 'Orvane: вход не выполнен',
    platformSignInAllowedInDev: 'допустимо в Dev Mode',
    platformSignInRequiredInPlayer: 'требуется для Player Mode',
  },
} as const;

// The build's version; the page's own tests run without the build and see the default.
export const LAUNCHER_VERSION: string = import.meta.env.VITE_ORVANE_VERSION || '0.1.0';
