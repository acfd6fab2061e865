// @vitest-environment node
/// <reference types="node" />
// Loads the built page in headless Chromium under the launcher's content-security policy,
// with a scripted bridge, and saves screenshots of the three views.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const CHROMIUM = '/usr/bin/chromium';
const UI_DIR = resolve(__dirname, '..');
const SCREENSHOT_DIR = join(UI_DIR, 'test-output', 'screenshots');
const CSP =
  "default-src 'self'; img-src 'self' asset: https://asset.localhost; style-src 'self' 'unsafe-inline'; script-src 'self'";
const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};
const SIZES = [
  [1480, 920],
  [900, 700],
  [700, 700],
] as const;

// Runs in the page before its script: a bridge that holds the settings until the test releases them.
function fakeBridge() {
  const w = window as unknown as Record<string, unknown>;
  const violations: string[] = [];
  w.__violations = violations;
  document.addEventListener('securitypolicyviolation', (event) => {
    violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  let releaseSettings: () => void = () => undefined;
  const settingsReleased = new Promise<void>((resolveRelease) => (releaseSettings = resolveRelease));
  w.__releaseSettings = () => releaseSettings();
  const settings = {
    projectRoot: 'd:\\ORVANE',
    activeGameId: 'aion35',
    theme: 'neon-dark',
    logsDir: 'd:\\ORVANE\\OrvaneLauncher\\logs',
    apiBaseUrl: 'https://api.orvane.example',
    productionApiBaseUrl: 'https://api.orvane.example',
    environment: 'development',
    mode: 'player',
  };
  const session = {
    rememberMe: true,
    lastLoginHint: 'pilot@orvane.example',
    secureStorageAvailable: false,
    restored: false,
    warning: null,
  };
  const ok = (data: unknown) => ({ ok: true, data, meta: { status: 200 } });
  const answers: Record<string, unknown> = {
    list_games: [
      {
        id: 'aion35',
        title: 'Aion',
        subtitle: 'Classic 3.5',
        status: 'local-dev',
        clientLaunchModes: [{ id: 'officialRootLauncher', title: 'Official', primary: true }],
      },
    ],
    session_get_status: session,
    session_restore: session,
    session_store_secure: session,
    write_launcher_log: null,
    check_game_status: { game_id: 'aion35', mode: 'dev', checks: [] },
    orvane_login: ok({ user: { username: 'pilot' } }),
    orvane_get_me: ok({ user: { username: 'pilot', role: 'admin' } }),
    orvane_get_bootstrap: ok({ user: { username: 'pilot' }, status: { serverStatus: 'ONLINE' }, rewards: [], achievements: [], news: [], gameLibrary: [] }),
    orvane_get_game_link_status: ok({ linked: false }),
  };
  const calls: string[] = [];
  w.__calls = calls;
  w.webkit = {
    messageHandlers: {
      orvane: {
        async postMessage(message: string) {
          const { command } = JSON.parse(message) as { command: string };
          calls.push(command);
          if (command === 'get_launcher_settings') {
            await settingsReleased;
            return JSON.stringify({ ok: true, value: settings });
          }
          if (command in answers) return JSON.stringify({ ok: true, value: answers[command] });
          return JSON.stringify({ ok: false, error: `command ${command} not found` });
        },
      },
    },
  };
}

function serve(root: string): Promise<Server> {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    let file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      file = '';
    }
    response.setHeader('Content-Security-Policy', CSP);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolveServer) => server.listen(0, '127.0.0.1', () => resolveServer(server)));
}

describe.skipIf(!existsSync(CHROMIUM))('the built page in Chromium', () => {
  let outDir = '';
  let profileDir = '';
  let server: Server;
  let context: BrowserContext;
  let origin = '';

  beforeAll(async () => {
    outDir = mkdtempSync(join(tmpdir(), 'orvane-page-'));
    const build = spawnSync(
      process.execPath,
      [join(UI_DIR, 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'],
      { cwd: UI_DIR, encoding: 'utf8' },
    );
    if (build.status !== 0) throw new Error(`page build failed:\n${build.stdout}\n${build.stderr}`);
    server = await serve(outDir);
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    profileDir = mkdtempSync(join(tmpdir(), 'orvane-chromium-'));
    context = await chromium.launchPersistentContext(profileDir, {
      executablePath: CHROMIUM,
      headless: true,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
    await context.addInitScript(fakeBridge);
    mkdirSync(SCREENSHOT_DIR, { recursive: true });
  }, 120_000);

  afterAll(async () => {
    await context?.close();
    await new Promise((done) => (server ? server.close(done) : done(undefined)));
    for (const dir of [outDir, profileDir]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('builds one script and one style sheet under /assets/', () => {
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html.match(/<script [^>]*src="\/assets\/[^"]+\.js"/g)).toHaveLength(1);
    expect(html.match(/<link rel="stylesheet"[^>]*href="\/assets\/[^"]+\.css"/g)).toHaveLength(1);
    expect(html.indexOf('<script')).toBeLessThan(html.indexOf('rel="stylesheet"'));
    for (const icon of ['dashboard', 'library_grid', 'reward_chest', 'quest_marker', 'user_badge', 'server_control', 'logs', 'community_hub', 'admin_panel', 'mage_staff', 'launch_circle']) {
      expect(existsSync(join(outDir, 'icons', `${icon}.svg`))).toBe(true);
    }
    expect(existsSync(join(outDir, 'brand', 'orvane-icon-dark.svg'))).toBe(true);
  });

  it.each(SIZES)('shows loading, login and shell at %i x %i without errors', async (width, height) => {
    const page: Page = await context.newPage();
    const problems: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    await page.setViewportSize({ width, height });
    const shot = (view: string) => page.screenshot({ path: join(SCREENSHOT_DIR, `${view}-${width}x${height}.png`) });

    await page.goto(`${origin}/`);
    await page.getByText('Загрузка лаунчера...').waitFor();
    await shot('loading');

    await page.evaluate(() => (window as unknown as { __releaseSettings(): void }).__releaseSettings());
    await page.getByText('Вход в ORVANE').waitFor();
    await page.getByText('Последний вход: pilot@orvane.example').waitFor();
    await shot('login');

    await page.fill('#orv-login-name', 'pilot@orvane.example');
    await page.fill('#orv-login-password', 'not-a-real-password');
    await page.getByRole('button', { name: 'Войти', exact: true }).click();
    await page.locator('.orv-topbar').waitFor();
    await page.getByText('статус: bootstrap_loaded').waitFor();
    // Every icon of the navigation has loaded under the policy.
    await page.waitForFunction(() => Array.from(document.images).every((image) => image.complete));
    const broken = await page.evaluate(() =>
      Array.from(document.images)
        .filter((image) => image.naturalWidth === 0)
        .map((image) => image.src),
    );
    expect(broken).toEqual([]);
    const sidebarShown = await page.locator('.orv-sidebar').isVisible();
    const headerShown = await page.locator('.orv-compact-header').isVisible();
    expect([sidebarShown, headerShown]).toEqual(width >= 1024 ? [true, false] : [false, true]);
    await shot('shell');

    const violations = await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
    expect(violations).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  }, 60_000);
});
