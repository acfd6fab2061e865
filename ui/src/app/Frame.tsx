import type { LauncherConfig } from '../bridge/types';
import { DEV_MODE, PLAYER_MODE } from '../models/mode';
import { BrandMark, BrandWordmark, Button, Icon, LauncherMessage, Spinner, StatusPill, StepList } from '../widgets';
import { DEV_LAUNCH_STEPS, devStepIdOf, PLAYER_LAUNCH_STEPS } from './launchSteps';
import type { PageId } from './pageIds';
import { PAGES, type NavPageId } from './pages';
import { UI_TEXTS } from './texts';

export function Sidebar(props: {
  items: NavPageId[];
  page: PageId;
  isDev: boolean;
  settings: LauncherConfig | null;
  onNavigate: (page: NavPageId) => void;
}) {
  const environment = props.settings?.environment;
  return (
    <aside class="orv-sidebar orv-glass">
      <div class="orv-sidebar__brand">
        <BrandMark size={40} />
        <div>
          <div class="orv-sidebar__wordmark">
            <BrandWordmark />
          </div>
          <div class="orv-caption orv-caption--sidebar">Desktop экосистема</div>
        </div>
      </div>
      {props.isDev ? (
        <div class="orv-sidebar__badges">
          <span class="orv-badge orv-badge--warning">DEV</span>
          <span class="orv-badge orv-badge--cyan">
            {environment === undefined || environment === null ? 'development' : String(environment)}
          </span>
        </div>
      ) : null}
      <div class="orv-glass-soft orv-sidebar__product">
        <div class="orv-sidebar__product-caption">Продукт</div>
        <p>ORVANE Launcher: аккаунт, сервер, награды и запуск Aion в одном окне.</p>
      </div>
      <nav class="orv-nav">
        {props.items.map((item) => {
          const info = PAGES[item].nav;
          return (
            <button
              key={item}
              type="button"
              class={`orv-nav__item${props.page === item ? ' orv-nav__item--active' : ''}`}
              aria-current={props.page === item ? 'page' : undefined}
              onClick={() => props.onNavigate(item)}
            >
              <Icon src={info.icon} size={18} />
              <span>{info.label}</span>
            </button>
          );
        })}
      </nav>
    </aside>
  );
}

export function CompactHeader(props: { mode: string }) {
  return (
    <header class="orv-compact-header orv-glass">
      <div class="orv-compact-header__brand">
        <BrandMark size={36} />
        <div>
          <div class="orv-compact-header__wordmark">
            <BrandWordmark />
          </div>
          <div class="orv-caption orv-caption--compact">Workspace лаунчера</div>
        </div>
      </div>
      <StatusPill label={props.mode} status={props.mode === DEV_MODE ? 'starting' : 'online'} />
    </header>
  );
}

export interface TopBarProps {
  mode: string;
  settings: LauncherConfig | null;
  authState: string;
  devToolsAllowed: boolean;
  signedIn: boolean;
  progressLabel: string;
  showSpinner: boolean;
  onToggleMode: () => void;
  onLaunch: () => void;
  onLegacyLaunch: () => void;
  onSignOut: () => void;
}

export function TopBar(props: TopBarProps) {
  const isDev = props.mode === DEV_MODE;
  const apiLine =
    `API: ${props.settings?.apiBaseUrl ?? ''}` +
    ` · режим: ${isDev ? UI_TEXTS.modes.dev : UI_TEXTS.modes.player}` +
    ` · статус: ${props.authState === 'offline' ? UI_TEXTS.modes.offline : props.authState}`;
  return (
    <div class="orv-topbar">
      {props.devToolsAllowed ? (
        <Button variant="secondary" onClick={props.onToggleMode}>
          {`Режим: ${props.mode.toUpperCase()}`}
        </Button>
      ) : null}
      <Button onClick={props.onLaunch}>{isDev ? 'Запустить Aion локально' : 'Играть'}</Button>
      {props.devToolsAllowed && isDev ? (
        <Button variant="secondary" onClick={props.onLegacyLaunch}>
          Старый QuorixLauncher
        </Button>
      ) : null}
      {props.signedIn ? (
        <Button variant="secondary" onClick={props.onSignOut}>
          Выйти
        </Button>
      ) : (
        <>
          <span class="orv-muted orv-topbar__prompt">
            {UI_TEXTS.connection.platformNotSignedIn}
            {' ('}
            {isDev
              ? UI_TEXTS.connection.platformSignInAllowedInDev
              : UI_TEXTS.connection.platformSignInRequiredInPlayer}
            {')'}
          </span>
          <Button variant="ghost" onClick={() => (props.mode !== PLAYER_MODE ? props.onToggleMode() : undefined)}>
            Войти через ORVANE
          </Button>
        </>
      )}
      {props.devToolsAllowed ? (
        <span class="orv-topbar__api" title={apiLine}>
          {apiLine}
        </span>
      ) : null}
      {props.showSpinner ? <Spinner label={props.progressLabel} /> : null}
    </div>
  );
}

export function LaunchSteps(props: { launchKind: string; playerStep: number; devStep: number }) {
  const [steps, position] =
    props.launchKind === 'player' && props.playerStep >= 0
      ? [PLAYER_LAUNCH_STEPS, props.playerStep]
      : props.launchKind === 'dev' && props.devStep >= 0
        ? [DEV_LAUNCH_STEPS, props.devStep]
        : [null, -1];
  if (!steps) return null;
  return (
    <StepList
      items={steps.map((step, index) => ({ title: step.title, done: position > index, active: position === index }))}
    />
  );
}

export function ErrorBox(props: {
  message: string;
  showFixes: boolean;
  failedCheckIndex: number | null;
  onAction: (actionId: string) => void;
  onFixConfig: () => void;
  onRefreshStatus: () => void;
}) {
  if (props.message === '') return null;
  let fixes = null;
  if (props.showFixes && props.failedCheckIndex !== null) {
    const step = devStepIdOf(props.failedCheckIndex);
    fixes = (
      <div class="orv-fix-row">
        {step === 'databaseCheck' ? (
          <Button onClick={() => props.onAction('startDatabase')}>Запустить БД</Button>
        ) : null}
        {step === 'loginServerCheck' ? (
          <Button onClick={() => props.onAction('startLogin')}>Запустить Login Server</Button>
        ) : null}
        {step === 'gsAuthCheck' || step === 'gameServerCheck' ? (
          <Button onClick={() => props.onAction('startGame')}>Запустить Game Server</Button>
        ) : null}
        {step === 'clientConfigCheck' ? (
          <Button variant="secondary" onClick={props.onFixConfig}>
            Исправить config.ini
          </Button>
        ) : null}
        {step === 'countryConfigCheck' ? (
          <span class="orv-muted">Добавьте cc.ini в папку клиента и повторите локальный запуск.</span>
        ) : null}
        {step === 'launchModeCheck' ? (
          <span class="orv-muted">Проверьте раздел Game Detail и пути запуска.</span>
        ) : null}
        <Button variant="secondary" onClick={props.onRefreshStatus}>
          Обновить проверки
        </Button>
      </div>
    );
  }
  return (
    <div class="orv-error-box">
      <LauncherMessage message={props.message} />
      {fixes}
    </div>
  );
}
