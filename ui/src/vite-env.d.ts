/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_ORVANE_SITE_URL?: string;
  readonly VITE_ORVANE_VERSION?: string;
}
