import { useState } from 'preact/hooks';
import { forgotPasswordUrl, registerUrl } from '../models/site';
import { BrandMark, BrandWordmark, Button, Spinner } from '../widgets';

export interface LoginScreenProps {
  onLogin: (login: string, password: string, remember: boolean, code: string) => void;
  onContinueDevMode: () => void;
  error: string;
  loading: boolean;
  apiBaseUrl: unknown;
  allowDevMode: boolean;
  twoFactorRequired: boolean;
}

function LoginHead() {
  return (
    <div class="orv-login__head">
      <BrandMark size={44} />
      <div>
        <div class="orv-login__wordmark">
          <BrandWordmark />
        </div>
        <div class="orv-caption orv-caption--login">Доступ к лаунчеру</div>
      </div>
    </div>
  );
}

function TextField(props: {
  id: string;
  label: string;
  autocomplete: string;
  placeholder: string;
  inputMode?: string;
  value: string;
  onInput: (value: string) => void;
}) {
  return (
    <div class="orv-field">
      <label class="orv-field-label" for={props.id}>
        {props.label}
      </label>
      <input
        id={props.id}
        class="orv-input"
        type="text"
        inputMode={props.inputMode}
        autocomplete={props.autocomplete}
        placeholder={props.placeholder}
        value={props.value}
        onInput={(event) => props.onInput(event.currentTarget.value)}
      />
    </div>
  );
}

function PasswordField(props: {
  value: string;
  shown: boolean;
  onInput: (value: string) => void;
  onToggleShown: () => void;
}) {
  return (
    <div class="orv-field">
      <label class="orv-field-label" for="orv-login-password">
        Пароль
      </label>
      <div class="orv-row">
        <input
          id="orv-login-password"
          class="orv-input"
          type={props.shown ? 'text' : 'password'}
          autocomplete="current-password"
          placeholder="Пароль"
          value={props.value}
          onInput={(event) => props.onInput(event.currentTarget.value)}
        />
        <Button variant="secondary" onClick={props.onToggleShown}>
          {props.shown ? 'Скрыть' : 'Показать'}
        </Button>
      </div>
    </div>
  );
}

function DevModeOffer(props: { allowDevMode: boolean; onContinueDevMode: () => void }) {
  if (!props.allowDevMode) {
    return (
      <div class="orv-box orv-box--cyan">
        Войдите через ORVANE, чтобы синхронизировать профиль, награды и игровой прогресс.
      </div>
    );
  }
  return (
    <>
      <div class="orv-box orv-box--warning">
        Dev Mode использует локальные Aion-инструменты и может работать без аккаунта ORVANE.
      </div>
      <Button variant="secondary" className="orv-button--full" onClick={props.onContinueDevMode}>
        Продолжить в Dev Mode
      </Button>
    </>
  );
}

function SiteLinks(props: { apiBaseUrl: unknown }) {
  return (
    <div class="orv-login__links">
      <a href={registerUrl(props.apiBaseUrl)} target="_blank" rel="noopener noreferrer">
        Создать аккаунт
      </a>
      <a href={forgotPasswordUrl(props.apiBaseUrl)} target="_blank" rel="noopener noreferrer">
        Забыли пароль?
      </a>
    </div>
  );
}

export function LoginScreen(props: LoginScreenProps) {
  // The form's values, the password included, live only here until the login call.
  const [login, setLogin] = useState('');
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [remember, setRemember] = useState(true);
  const [showPassword, setShowPassword] = useState(false);

  const submit = (event: Event) => {
    event.preventDefault();
    if (props.loading) return;
    props.onLogin(login, password, remember, code);
  };

  return (
    <div class="orv-login">
      <LoginHead />
      <form class="orv-glass orv-login__card" onSubmit={submit} noValidate>
        <span class="orv-eyebrow">Единая экосистема</span>
        <h1 class="orv-section-title">Вход в ORVANE</h1>
        <p class="orv-section-subtitle">Один аккаунт для сайта, лаунчера, сервера и игрового прогресса.</p>

        <TextField
          id="orv-login-name"
          label="Email или username"
          autocomplete="username"
          placeholder="Email или username"
          value={login}
          onInput={setLogin}
        />
        <PasswordField
          value={password}
          shown={showPassword}
          onInput={setPassword}
          onToggleShown={() => setShowPassword(!showPassword)}
        />
        {props.twoFactorRequired ? (
          <TextField
            id="orv-login-code"
            label="Код 2FA"
            inputMode="numeric"
            autocomplete="one-time-code"
            placeholder="6-значный код"
            value={code}
            onInput={setCode}
          />
        ) : null}

        <label class="orv-check">
          <input
            type="checkbox"
            class="orv-checkbox"
            checked={remember}
            onChange={(event) => setRemember(event.currentTarget.checked)}
          />
          <span>Запомнить логин на этом устройстве</span>
        </label>

        <Button type="submit" className="orv-button--full" disabled={props.loading}>
          Войти
        </Button>

        {props.loading ? <Spinner label="Подключение к экосистеме..." /> : null}
        {props.error !== '' ? <p class="orv-login__error">{props.error}</p> : null}

        <DevModeOffer allowDevMode={props.allowDevMode} onContinueDevMode={props.onContinueDevMode} />
        <SiteLinks apiBaseUrl={props.apiBaseUrl} />
      </form>
    </div>
  );
}
