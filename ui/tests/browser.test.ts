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
import { pagePolicy, skipWithoutHarness } from './support/harness';

const CHROMIUM = '/usr/bin/chromium';
const UI_DIR = resolve(__dirname, '..');
const SCREENSHOT_DIR = join(UI_DIR, 'test-output', 'screenshots');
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
  // "?scenario=dev" starts in mode dev with the settings at once; "?scenario=player" releases them
  // at once and answers with a full bootstrap.
  const scenario = new URLSearchParams(location.search).get('scenario') ?? '';
  if (scenario !== '') releaseSettings();
  if (scenario === 'dev') settings.mode = 'dev';
  const modes = [
    {
      id: 'officialRootLauncher',
      title: 'Официальный клиент',
      primary: true,
      exe: 'Orvane_Aion\\Client\\bin32\\aion.bin',
      cwd: 'Orvane_Aion\\Client',
    },
    {
      id: 'legacyQuorixLauncher',
      title: 'Старый QuorixLauncher',
      blocked: true,
      blockReason: 'Legacy chain не доходит до LS',
      exe: 'Orvane_Aion\\Client\\QuorixLauncher.exe',
      cwd: 'Orvane_Aion\\Client',
    },
  ];
  const richBootstrap = {
    user: {
      username: 'pilot',
      email: 'pilot@orvane.example',
      role: 'admin',
      accountLevel: 12,
      accountXp: 3400,
      achievementPoints: 85,
    },
    status: {
      serverStatus: 'ONLINE',
      maintenanceMode: false,
      launcherVersion: '0.1.0',
      minVersion: '0.1.0',
      forceUpdate: false,
      featureFlags: {},
    },
    linkedGameAccount: { loginName: 'pilot_aion' },
    primaryCharacter: { name: 'Aerin' },
    rewards: [
      { title: 'Крылья сезона', description: 'За вход в первую неделю' },
      { reward: { name: 'Рамка профиля' }, sourceType: 'event' },
      'plain',
    ],
    achievements: [
      { title: 'Первый полёт', description: 'Достичь 10 уровня' },
      { achievement: { name: 'Ветеран' }, category: 'pvp' },
    ],
    news: [
      { title: 'Открытие сервера RU-1', excerpt: 'Старт в пятницу' },
      'Технические работы в среду',
      { category: 'patch' },
    ],
    gameLibrary: [],
  };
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
    orvane_get_bootstrap: ok({
      user: { username: 'pilot' },
      status: { serverStatus: 'ONLINE' },
      rewards: [],
      achievements: [],
      news: [],
      gameLibrary: [],
    }),
    orvane_get_game_link_status: ok({ linked: false }),
    inspect_launch_mode: { exe_exists: true, cwd_exists: false },
    read_game_logs: [
      '==== R\\logs\\launcher.log ====\n2026-12-15 20:00:00 [INFO] [launcher] Вход в Orvane выполнен\n2026-12-15 20:01:00 [INFO] [launcher] Dev Aion launch started via officialRootLauncher.\n',
      '==== R\\..\\Orvane_Aion\\Server\\LS\\log\\console.log ====\nLoginServer started on 2106\n',
    ],
    get_launcher_resolved_paths: {
      launcher_root: '/srv/orvane',
      config_dir: '/srv/orvane/config',
      launcher_config_path: '/srv/orvane/config/launcher.config.json',
      session_hint_path: '/srv/orvane/config/session.hint.json',
      games_config_dir: '/srv/orvane/config/games',
      logs_dir: '/srv/orvane/logs',
      contract_samples_dir: '/srv/orvane/contract-samples',
      support_bundles_dir: '/srv/orvane/support-bundles',
      api_contract_audit_path: '/srv/orvane/API_CONTRACT_AUDIT.md',
      shell_setup_path: '/srv/orvane/SHELL_SETUP.md',
      desktop_alpha_checklist_path: '/srv/orvane/DESKTOP_ALPHA_CHECKLIST.md',
    },
  };
  if (scenario !== '') {
    answers.list_games = [
      { id: 'aion35', title: 'Aion', subtitle: 'Classic 3.5', status: 'local-dev', clientLaunchModes: modes },
      {
        id: 'coming-soon-1',
        title: 'Orvane Next',
        subtitle: 'Скоро',
        status: 'coming-soon',
        blockReason: 'Модуль ещё не подключён',
        clientLaunchModes: [],
      },
    ];
    answers.check_game_status = {
      game_id: 'aion35',
      mode: 'dev',
      checks: [
        { key: 'clientRoot', ok: true, message: 'Client root: /srv/Orvane_Aion/Client' },
        { key: 'serverRoot', ok: false, message: 'Server root: /srv/Orvane_Aion/Server' },
        { key: 'launchMode', ok: true, message: 'Primary launcher: /srv/Orvane_Aion/Client/bin32/aion.bin' },
        { key: 'serverHost', ok: true, message: 'Aion host: 192.0.2.10:2106' },
        { key: 'loginPortReachable', ok: false, message: 'TCP check: 192.0.2.10:2106' },
      ],
    };
  }
  if (scenario === 'dev') {
    answers.run_game_diagnostics = 'Aion diagnostics\nclientRoot: ok\nserverRoot: missing';
    answers.api_health_check = 'API health: 200 OK';
    answers.orvane_api_smoke_test = ok({
      apiBaseUrl: 'https://api.orvane.example',
      checks: [
        { name: 'base', status: 'ok', httpStatus: 200, message: '' },
        { name: 'bootstrap', status: 'error', httpStatus: 0, message: 'Timeout' },
      ],
    });
    answers.orvane_capture_all_contracts = ok([{ ok: true }, { ok: true }]);
    answers.export_support_bundle = '/srv/orvane/support-bundles/2026-12-15_20-00-00';
  }
  if (scenario === 'player') {
    answers.orvane_get_bootstrap = ok(richBootstrap);
    answers.orvane_get_game_link_status = ok({
      linked: true,
      gameAccount: { loginName: 'pilot_aion' },
      primaryCharacter: { name: 'Aerin', level: 55 },
    });
  }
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

// Served under the launcher's own policy, as the window sends it.
function serve(root: string, policy: string): Promise<Server> {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    let file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      file = '';
    }
    response.setHeader('Content-Security-Policy', policy);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolveServer) => server.listen(0, '127.0.0.1', () => resolveServer(server)));
}

describe.skipIf(!existsSync(CHROMIUM) || skipWithoutHarness)('the built page in Chromium', () => {
  let outDir = '';
  let profileDir = '';
  let server: Server;
  let context: BrowserContext;
  let origin = '';

  beforeAll(async () => {
    outDir = mkdtempSync(join(tmpdir(), 'orvane-page-'));
    const build = spawnSync(
      process.execPath,
      [
        join(UI_DIR, 'node_modules', 'vite', 'bin', 'vite.js'),
        'build',
        '--outDir',
        outDir,
        '--emptyOutDir',
        '--logLevel',
        'error',
      ],
      { cwd: UI_DIR, encoding: 'utf8' },
    );
    if (build.status !== 0) throw new Error(`page build failed:\n${build.stdout}\n${build.stderr}`);
    server = await serve(outDir, pagePolicy());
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
    for (const icon of [
      'dashboard',
      'library_grid',
      'reward_chest',
      'quest_marker',
      'user_badge',
      'server_control',
      'logs',
      'community_hub',
      'admin_panel',
      'mage_staff',
      'launch_circle',
    ]) {
      expect(existsSync(join(outDir, 'icons', `${icon}.svg`))).toBe(true);
    }
    expect(existsSync(join(outDir, 'brand', 'orvane-icon-dark.svg'))).toBe(true);
  });

  it.each(SIZES)(
    'shows loading, login and shell at %i x %i without errors',
    async (width, height) => {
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
    },
    60_000,
  );

  const PAGES: Array<[string, string]> = [
    ['Обзор', 'home'],
    ['Библиотека', 'games'],
    ['Награды', 'rewards'],
    ['Достижения', 'achievements'],
    ['Профиль', 'profile'],
    ['Сервер', 'server'],
    ['Настройки', 'settings'],
    ['Логи', 'logs'],
    ['Диагностика', 'diagnostics'],
  ];

  it.each(['player', 'dev'])(
    'shows every page of the %s shell at both sizes',
    async (scenario) => {
      const page: Page = await context.newPage();
      const problems: string[] = [];
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
      });
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
      await page.setViewportSize({ width: 1480, height: 920 });
      await page.goto(`${origin}/?scenario=${scenario}`);
      if (scenario === 'player') {
        await page.fill('#orv-login-name', 'pilot@orvane.example');
        await page.fill('#orv-login-password', 'not-a-real-password');
        await page.getByRole('button', { name: 'Войти', exact: true }).click();
      }
      await page.locator('.orv-topbar').waitFor();

      // The narrow window has no navigation: each page is opened wide, then the window is narrowed.
      const shots = async (name: string) => {
        for (const [width, height] of [
          [1480, 920],
          [700, 700],
        ] as const) {
          await page.setViewportSize({ width, height });
          await page.evaluate(() => document.querySelector('.orv-app-main')?.scrollTo(0, 0));
          await page.screenshot({ path: join(SCREENSHOT_DIR, `${scenario}-${name}-${width}x${height}.png`) });
          const scrolls = await page.evaluate(() => {
            const main = document.querySelector('.orv-app-main');
            if (!main || main.scrollHeight <= main.clientHeight) return false;
            main.scrollTo(0, main.scrollHeight);
            return true;
          });
          if (scrolls)
            await page.screenshot({ path: join(SCREENSHOT_DIR, `${scenario}-${name}-${width}x${height}-end.png`) });
        }
        await page.setViewportSize({ width: 1480, height: 920 });
      };

      for (const [label, name] of PAGES) {
        await page.locator('.orv-nav').getByRole('button', { name: label, exact: true }).click();
        await page.locator('.orv-page h1').first().waitFor();
        if (name === 'logs') {
          await page.locator('.orv-page').getByRole('button', { name: 'Обновить', exact: true }).click();
          if (scenario === 'dev') await page.locator('.orv-log-tab').nth(1).waitFor();
          const copy = page.locator('.orv-page').getByRole('button', { name: 'Копировать', exact: true });
          expect(await copy.isDisabled()).toBe(false);
          // Let the buttons' transitions end before the picture is taken.
          await page.waitForTimeout(300);
        }
        if (name === 'diagnostics' && scenario === 'dev') {
          await page.getByText('Пути лаунчера', { exact: true }).waitFor();
          for (const label of [
            'Проверить API health',
            'Запустить API smoke test',
            'Снять API-контракты',
            'Экспорт support bundle',
            'Запустить Dev-диагностику',
          ]) {
            await page.locator('.orv-page').getByRole('button', { name: label, exact: true }).click();
          }
          await page.getByText('Support bundle экспортирован:', { exact: false }).waitFor();
          await page.getByText('serverRoot: missing', { exact: false }).waitFor();
        }
        await shots(name);
      }

      await page.locator('.orv-nav').getByRole('button', { name: 'Библиотека', exact: true }).click();
      await page.locator('.orv-game-card').first().getByRole('button', { name: 'Детали', exact: true }).click();
      if (scenario === 'dev') await page.getByText('файл: есть · cwd: нет').first().waitFor();
      await shots('game-detail');

      // A start that the back end refuses ends with its message instead of a spinner that never stops.
      await page
        .locator('.orv-topbar')
        .getByRole('button', { name: scenario === 'dev' ? 'Запустить Aion локально' : 'Играть', exact: true })
        .click();
      await page.locator('.orv-error-box').waitFor();
      expect(await page.locator('.orv-topbar .orv-spinner').count()).toBe(0);
      await shots('launch-refused');

      const broken = await page.evaluate(() =>
        Array.from(document.images)
          .filter((image) => image.complete && image.naturalWidth === 0)
          .map((image) => image.src),
      );
      expect(broken).toEqual([]);
      const violations = await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
      expect(violations).toEqual([]);
      expect(problems).toEqual([]);
      await page.close();
    },
    120_000,
  );
});
