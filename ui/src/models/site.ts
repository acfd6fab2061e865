// The web site shares its base address with the API.
export const DEFAULT_SITE_URL: string = import.meta.env.VITE_ORVANE_SITE_URL || 'https://orvane.example';

export function trimTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

export function siteBase(apiBaseUrl: unknown): string {
  // eslint-disable-next-line @typescript-eslint/no-base-to-string -- a setting of any JSON type, as String() writes it
  const text = (apiBaseUrl === undefined || apiBaseUrl === null ? '' : String(apiBaseUrl)).trim();
  if (text === '') return DEFAULT_SITE_URL;
  if (/^https?:\/\//i.test(text)) return trimTrailingSlashes(text);
  return trimTrailingSlashes(`https://${text}`);
}

export const websiteUrl = (apiBaseUrl: unknown) => siteBase(apiBaseUrl);
export const registerUrl = (apiBaseUrl: unknown) => `${siteBase(apiBaseUrl)}/register`;
export const forgotPasswordUrl = (apiBaseUrl: unknown) => `${siteBase(apiBaseUrl)}/forgot-password`;
