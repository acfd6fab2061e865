import { useState } from 'preact/hooks';
import { forgotPasswordUrl, registerUrl } from '../bridge/site';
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
      <div class="orv-login__head">
        <BrandMark size={44} />
        <div>
          <div class="orv-login__wordmark">
            <BrandWordmark />
          </div>
          <div class="orv-caption orv-caption--login">Доступ к лаунчеру</div>
        </div>
      </div>
      <form class="orv-glass orv-login__card" onSubmit={submit} noValidate>
        <span class="orv-eyebrow">Единая экосистема</span>
        <h1 class="orv-section-title">Вход в ORVANE</h1>
        <p class="orv-section-subtitle">Один аккаунт для сайта, лаунчера, сервера и игрового прогресса.</p>

        <div class="orv-field">
          <label class="orv-field-label" for="orv-login-name">
            Email или username
          </label>
          <input
            id="orv-login-name"
            class="orv-input"
            type="text"
            autocomplete="username"
            placeholder="Email или username"
            value={login}
            onInput={(event) => setLogin(event.currentTarget.value)}
          />
        </div>

        <div class="orv-field">
          <label class="orv-field-label" for="orv-login-password">
            Пароль
          </label>
          <div class="orv-row">
            <input
              id="orv-login-password"
              class="orv-input"
              type={showPassword ? 'text' : 'password'}
              autocomplete="current-password"
              placeholder="Пароль"
              value={password}
              onInput={(event) => setPassword(event.currentTarget.value)}
            />
            <Button variant="secondary" onClick={() => setShowPassword(!showPassword)}>
              {showPassword ? 'Скрыть' : 'Показать'}
            </Button>
          </div>
        </div>

        {props.twoFactorRequired ? (
          <div class="orv-field">
            <label class="orv-field-label" for="orv-login-code">
              Код 2FA
            </label>
            <input
              id="orv-login-code"
              class="orv-input"
              type="text"
              inputMode="numeric"
              autocomplete="one-time-code"
              placeholder="6-значный код"
              value={code}
              onInput={(event) => setCode(event.currentTarget.value)}
            />
          </div>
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

        {props.allowDevMode ? (
          <>
            <div class="orv-box orv-box--warning">
              Dev Mode использует локальные Aion-инструменты и может работать без аккаунта ORVANE.
            </div>
            <Button variant="secondary" className="orv-button--full" onClick={props.onContinueDevMode}>
              Продолжить в Dev Mode
            </Button>
          </>
        ) : (
          <div class="orv-box orv-box--cyan">
            Войдите через ORVANE, чтобы синхронизировать профиль, награды и игровой прогресс.
          </div>
        )}

        <div class="orv-login__links">
          <a href={registerUrl(props.apiBaseUrl)} target="_blank" rel="noopener noreferrer">
            Создать аккаунт
          </a>
          <a href={forgotPasswordUrl(props.apiBaseUrl)} target="_blank" rel="noopener noreferrer">
            Забыли пароль?
          </a>
        </div>
      </form>
    </div>
  );
}
