import type { JsonObject, LauncherConfig } from '../bridge/types';
import { DEV_MODE } from '../models/mode';
import type { AccessFlags, PageFlags } from './pageIds';
import { PAGE_IDS, PAGES, pageRow, type NavPageId } from './pages';

export function isDevToolsMode(settings: LauncherConfig | null | undefined): boolean {
  if (!settings) return false;
  return settings.mode === DEV_MODE || Boolean(settings.devToolsEnabled);
}

export function isAdminRole(user: JsonObject | null | undefined): boolean {
  const role = user?.role;
  // eslint-disable-next-line @typescript-eslint/no-base-to-string -- a role of any JSON type, as String() writes it
  const text = role === undefined || role === null ? '' : String(role);
  const lower = text.toLowerCase();
  return lower === 'admin' || lower === 'operator';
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

/** A page may be shown when it exists and its access flag, if it needs one, is set. */
export function mayShowPage(page: string, flags: PageFlags): boolean {
  const row = pageRow(page);
  return row !== null && (row.access === 'everyone' || flags[row.access]);
}

/** The Sidebar's entries, in the page table's order. */
export function visibleItems(flags: PageFlags): NavPageId[] {
  return PAGE_IDS.filter((id): id is NavPageId => PAGES[id].nav !== null && mayShowPage(id, flags));
}
