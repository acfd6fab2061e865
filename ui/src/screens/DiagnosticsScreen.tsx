import { isObject, member } from '../bridge/json';
import type { LauncherResolvedPaths, SmokeTestReport } from '../bridge/types';
import { DEV_MODE } from '../models/mode';
import { Button, PageHeader, Panel, asText } from '../widgets';

export interface DiagnosticsScreenProps {
  mode: string;
  diagnosticsText: string;
  smokeResult: SmokeTestReport | null;
  captureResult: string;
  supportBundlePath: string;
  launcherPaths: LauncherResolvedPaths | null;
  apiHealth: string;
  onRunApiHealth: () => void;
  onRunApiSmokeTest: () => void;
  onCaptureContracts: () => void;
  onExportSupportBundle: () => void;
  onRunDiagnostics: () => void;
  onRefreshLauncherPaths: () => void;
  onOpenWebsite: () => void;
}

const PATH_LINES: Array<[string, keyof LauncherResolvedPaths]> = [
  ['root: ', 'launcher_root'],
  ['config: ', 'config_dir'],
  ['launcher config: ', 'launcher_config_path'],
  ['session hint: ', 'session_hint_path'],
  ['games config dir: ', 'games_config_dir'],
  ['logs dir: ', 'logs_dir'],
  ['contract samples: ', 'contract_samples_dir'],
  ['support bundles: ', 'support_bundles_dir'],
  ['api audit md: ', 'api_contract_audit_path'],
  ['shell setup md: ', 'shell_setup_path'],
  ['desktop checklist md: ', 'desktop_alpha_checklist_path'],
];

export function smokeCheckLine(check: unknown): string {
  const name = asText(isObject(check) ? check.name : undefined);
  const status = asText(isObject(check) ? check.status : undefined);
  const httpStatus = isObject(check) ? check.httpStatus : undefined;
  const message = isObject(check) ? check.message : undefined;
  let line = `- ${name}: ${status}`;
  if (httpStatus !== undefined && httpStatus !== null && httpStatus !== 0) line += ` (${asText(httpStatus)})`;
  if (message !== undefined && message !== null && message !== '') line += ` — ${asText(message)}`;
  return line;
}

export function diagnosticsReport(mode: string, apiHealth: string, diagnosticsText: string): string {
  const lines = [
    'Player-диагностика:',
    '- API health',
    '- Состояние auth/bootstrap',
    '- Версия лаунчера / выбранная игра / доступность launch mode',
    '',
    'API:',
    apiHealth,
    '',
  ];
  if (mode === DEV_MODE) {
    lines.push(
      'Dev-диагностика:',
      '- Docker / local ports / LS-GS / MariaDB',
      '- Проверки сети legacy QuorixLauncher',
      '- Проверка hosts / прав записи',
      '',
      diagnosticsText,
    );
  } else {
    lines.push('Dev-диагностика скрыта в режиме Player.');
  }
  return lines.join('\n');
}

export function DiagnosticsScreen(props: DiagnosticsScreenProps) {
  const isDev = props.mode === DEV_MODE;
  const smoke = props.smokeResult;
  const smokeChecks = isObject(smoke) && Array.isArray(smoke.checks) ? smoke.checks : [];
  return (
    <div class="orv-screen">
      <PageHeader title="Диагностика" subtitle="Проверки API, клиента и legacy-цепочки" />
      <Panel className="orv-stack">
        <div class="orv-actions">
          <Button variant="secondary" onClick={props.onRunApiHealth}>
            Проверить API health
          </Button>
          <Button variant="secondary" onClick={props.onRunApiSmokeTest}>
            Запустить API smoke test
          </Button>
          <Button variant="ghost" onClick={props.onOpenWebsite}>
            Открыть сайт
          </Button>
          {isDev ? (
            <>
              <Button onClick={props.onCaptureContracts}>Снять API-контракты</Button>
              <Button onClick={props.onExportSupportBundle}>Экспорт support bundle</Button>
              <Button variant="secondary" onClick={props.onRunDiagnostics}>
                Запустить Dev-диагностику
              </Button>
              <Button variant="ghost" onClick={props.onRefreshLauncherPaths}>
                Обновить пути лаунчера
              </Button>
            </>
          ) : null}
        </div>

        {isDev && props.launcherPaths ? (
          <div class="orv-box orv-box--cyan orv-box--diagnostics">
            <div class="orv-box__heading">Пути лаунчера</div>
            <div class="orv-path-lines">
              {PATH_LINES.map(([label, key]) => (
                <div key={key}>{`${label}${asText(member(props.launcherPaths, key))}`}</div>
              ))}
            </div>
          </div>
        ) : null}

        {props.captureResult !== '' ? (
          <div class="orv-box orv-box--violet">{`Снятие контрактов: ${props.captureResult}`}</div>
        ) : null}
        {props.supportBundlePath !== '' ? (
          <div class="orv-box orv-box--green">{`Support bundle экспортирован: ${props.supportBundlePath}`}</div>
        ) : null}

        {smoke ? (
          <div class="orv-box orv-box--cyan orv-box--diagnostics">
            <div class="orv-box__heading">API Smoke Test</div>
            <div class="orv-path-lines">
              <div>{`base: ${asText(isObject(smoke) ? smoke.apiBaseUrl : undefined)}`}</div>
              {smokeChecks.map((check, index) => (
                <div key={index}>{smokeCheckLine(check)}</div>
              ))}
            </div>
          </div>
        ) : null}

        <pre class="orv-diagnostics-text">{diagnosticsReport(props.mode, props.apiHealth, props.diagnosticsText)}</pre>
      </Panel>
    </div>
  );
}
