import type { JsonObject, LauncherConfig } from '../bridge/types';
import type { PageId } from './texts';

export function isDevToolsMode(settings: LauncherConfig | null | undefined): boolean {
  if (!settings) return false;
  return settings.mode === 'dev' || Boolean(settings.devToolsEnabled);
}

export function isAdminRole(user: JsonObject | null | undefined): boolean {
  const role = user?.role;
  const text = role === undefined || role === null ? '' : String(role);
  const lower = text.toLowerCase();
  return lower === 'admin' || lower === 'operator';
}

export interface AccessFlags {
  devToolsAllowed: boolean;
  canSeeLogs: boolean;
  canSeeDiagnostics: boolean;
  canControlServer: boolean;
  canEditAdvanced: boolean;
}

export function accessFlags(settings: LauncherConfig | null, user: JsonObject | null): AccessFlags {
  const admin = isAdminRole(user);
  const devToolsAllowed = isDevToolsMode(settings) || admin;
  return {
    devToolsAllowed,
    canSeeLogs: devToolsAllowed,
    canSeeDiagnostics: devToolsAllowed,
    canControlServer: devToolsAllowed,
    canEditAdvanced: admin && devToolsAllowed,
  };
}

export function visibleItems(flags: Pick<AccessFlags, 'canSeeLogs' | 'canSeeDiagnostics'>): PageId[] {
  const items: PageId[] = ['Home', 'Games', 'Rewards', 'Achievements', 'Profile', 'Server', 'Settings'];
  if (flags.canSeeLogs) items.push('Logs');
  if (flags.canSeeDiagnostics) items.push('Diagnostics');
  return items;
}
