// The names of the shell's pages and the access they ask for. They stand below the page table so
// that the state and the access rules, which the table's pages use, can name them.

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

export interface AccessFlags {
  devToolsAllowed: boolean;
  canSeeLogs: boolean;
  canSeeDiagnostics: boolean;
  canControlServer: boolean;
  canEditAdvanced: boolean;
}

/** Who may see a page: everyone, or whoever holds one of the access flags. */
export type PageAccess = 'everyone' | 'canSeeLogs' | 'canSeeDiagnostics';
export type PageFlags = Pick<AccessFlags, Exclude<PageAccess, 'everyone'>>;
