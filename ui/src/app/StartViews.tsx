// The two views before the shell: loading (until the settings arrive) and login (player mode, signed out).
import { LoginScreen } from '../screens/LoginScreen';
import { AlertBox, Button, LauncherMessage, Spinner } from '../widgets';
import { fire, type Flows } from './flows';
import type { LauncherState } from './state';

export function LoadingView(props: { startupError: string }) {
  return (
    <main class="orv-loading">
      {props.startupError === '' ? (
        <Spinner label="Загрузка лаунчера..." />
      ) : (
        <LauncherMessage message={props.startupError} />
      )}
    </main>
  );
}

function OfflineBox(props: { flows: Flows }) {
  const { flows } = props;
  return (
    <div class="orv-login-view__offline">
      <AlertBox
        title="Orvane API недоступен"
        message="Нет соединения с ORVANE. Проверьте интернет или попробуйте позже."
        actions={
          <>
            <Button variant="secondary" onClick={() => fire(flows.retryService())}>
              Повторить
            </Button>
            <Button variant="secondary" onClick={flows.openWebsite}>
              Открыть сайт
            </Button>
          </>
        }
      />
    </div>
  );
}

export function LoginView(props: { state: LauncherState; flows: Flows; devToolsAllowed: boolean }) {
  const { state, flows } = props;
  return (
    <main class="orv-login-view">
      <LoginScreen
        onLogin={(login, password, remember, code) => fire(flows.signIn(login, password, remember, code))}
        onContinueDevMode={() => fire(flows.continueInDevMode())}
        error={state.errorMessage}
        loading={state.authState === 'authenticating'}
        apiBaseUrl={state.settings?.apiBaseUrl}
        allowDevMode={props.devToolsAllowed}
        twoFactorRequired={state.twoFactorRequired}
      />
      {state.sessionHint !== '' ? <p class="orv-login-view__hint">{state.sessionHint}</p> : null}
      {state.authState === 'offline' ? <OfflineBox flows={flows} /> : null}
    </main>
  );
}
