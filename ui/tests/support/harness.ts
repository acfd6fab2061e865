/// <reference types="node" />
// The back end's bridge harness, asked for what the page must agree with: the command table and
// the content-security policy the window serves the page under.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const HARNESS_NAME = 'orvane-bridge-harness';
export const BUILD_DIR = process.env.ORVANE_BUILD_DIR ?? resolve(__dirname, '..', '..', '..', 'build');

// The build lays its programs out a few folders deep; CMake's own folders hold none of them.
function search(dir: string, depth: number): string | null {
  const here = join(dir, HARNESS_NAME);
  if (existsSync(here) && statSync(here).isFile()) return here;
  if (depth === 0) return null;
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory() || entry.name === 'CMakeFiles' || entry.name.startsWith('_')) continue;
    const found = search(join(dir, entry.name), depth - 1);
    if (found) return found;
  }
  return null;
}

export const HARNESS: string | null = existsSync(BUILD_DIR) ? search(BUILD_DIR, 3) : null;

/** CI builds before it runs the page tests, so there a missing harness fails instead of skipping. */
export const HARNESS_REQUIRED = /^(true|1)$/i.test(process.env.CI ?? '');

/** True when the tests that need the harness are to be skipped. */
export const skipWithoutHarness = HARNESS === null && !HARNESS_REQUIRED;

/** The harness's answer to one of its questions (`--command-table`, `--page-policy`), trimmed. */
export function askHarness(flag: string): string {
  if (HARNESS === null) throw new Error(`no ${HARNESS_NAME} under ${BUILD_DIR}: build first (scripts/build.sh)`);
  // A harness that does not know the question starts up instead; its files then land in a scratch folder.
  const scratch = mkdtempSync(join(tmpdir(), 'orvane-harness-'));
  try {
    const run = spawnSync(HARNESS, [flag], {
      cwd: scratch,
      env: { ...process.env, HOME: scratch, APPDATA: undefined, LOCALAPPDATA: undefined },
      encoding: 'utf8',
      input: '',
      timeout: 30_000,
    });
    if (run.status !== 0) throw new Error(`${HARNESS} ${flag} failed (${run.status}): ${run.stderr}`);
    return run.stdout.trim();
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

export interface CommandRow {
  name: string;
  args: Array<{ key: string; kind: string }>;
  waitsOnOutside: boolean;
}

export const commandTable = (): CommandRow[] => JSON.parse(askHarness('--command-table')) as CommandRow[];
export const pagePolicy = (): string => askHarness('--page-policy');
