import type { LauncherConfig, LauncherConfigKey } from '../bridge/types';
import { Button, PageHeader, Panel, asText } from '../widgets';

export interface SettingField {
  key: LauncherConfigKey;
  label: string;
}

export const BASIC_SETTING_FIELDS: SettingField[] = [
  { key: 'theme', label: 'Тема' },
  { key: 'activeGameId', label: 'ID активной игры' },
];

export const ADVANCED_SETTING_FIELDS: SettingField[] = [
  { key: 'environment', label: 'Окружение' },
  { key: 'apiBaseUrl', label: 'Базовый URL API' },
  { key: 'productionApiBaseUrl', label: 'Production URL API' },
  { key: 'mode', label: 'Режим' },
  { key: 'projectRoot', label: 'Корень проекта' },
  { key: 'logsDir', label: 'Папка логов' },
];

export interface SettingsScreenProps {
  settings: LauncherConfig;
  launcherVersion: string;
  canEditAdvanced: boolean;
  canLogout: boolean;
  onChange: (key: LauncherConfigKey, text: string) => void;
  onSave: () => void;
  onReset: () => void;
  onLogout: () => void;
  onRunPreflightInstructions: () => void;
  onOpenShellSetup: () => void;
}

export function SettingsScreen(props: SettingsScreenProps) {
  const fields = props.canEditAdvanced ? [...BASIC_SETTING_FIELDS, ...ADVANCED_SETTING_FIELDS] : BASIC_SETTING_FIELDS;
  return (
    <div class="orv-screen">
      <PageHeader title="Настройки" subtitle="Настройки сохраняются в launcher.config.json" />
      <Panel className="orv-stack">
        <p class="orv-screen__line">{`Версия лаунчера: ${props.launcherVersion}`}</p>
        <div class="orv-grid orv-grid--lg-2">
          {fields.map((field) => (
            <div key={field.key} class="orv-field">
              <label class="orv-field-label" for={`orv-setting-${field.key}`}>
                {field.label}
              </label>
              <input
                id={`orv-setting-${field.key}`}
                class="orv-input"
                type="text"
                value={asText(props.settings[field.key])}
                onInput={(event) => props.onChange(field.key, event.currentTarget.value)}
              />
            </div>
          ))}
        </div>
        <div class="orv-actions">
          <Button onClick={props.onSave}>Сохранить настройки</Button>
          <Button variant="secondary" onClick={props.onReset}>
            Сбросить
          </Button>
          {props.canLogout ? (
            <Button variant="secondary" onClick={props.onLogout}>
              Выйти из аккаунта
            </Button>
          ) : null}
          {props.canEditAdvanced ? (
            <>
              <Button variant="ghost" onClick={props.onRunPreflightInstructions}>
                Открыть preflight-инструкцию
              </Button>
              <Button variant="ghost" onClick={props.onOpenShellSetup}>
                Открыть SHELL_SETUP.md
              </Button>
            </>
          ) : null}
        </div>
      </Panel>
    </div>
  );
}
