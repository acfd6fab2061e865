// Checked by the type check only (tsc --noEmit): the page table names every page and no other.
import type { PageId } from '../src/app/pageIds';
import { PAGES, type PageTable } from '../src/app/pages';

type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
export const namesEveryPage: Same<keyof typeof PAGES, PageId> = true;

const { Settings: _settings, ...withoutSettings } = PAGES;
// @ts-expect-error a table without a row for one of the pages
export const missingPage: PageTable = withoutSettings;

// @ts-expect-error a table with a row for a page that does not exist
export const extraPage: PageTable = { ...PAGES, Store: PAGES.Games };
