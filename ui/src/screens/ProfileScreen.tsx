import { member } from '../bridge/json';
import type { BootstrapModel, GameLinkStatus } from '../bridge/types';
import { Button, PageHeader, Panel, asText } from '../widgets';

export interface ProfileScreenProps {
  model: BootstrapModel;
  gameLinkStatus: GameLinkStatus | null;
  devWithoutPlatform: boolean;
  onCreateCode: () => void;
  onConfirmCode: (code: string) => void;
  onUnlink: () => void;
}

const present = (value: unknown) => value !== undefined && value !== null;
const firstPresent = (...values: unknown[]) => values.find(present);

export function ProfileScreen(props: ProfileScreenProps) {
  const { model, devWithoutPlatform } = props;
  const profile = model.profile;
  const link = props.gameLinkStatus;
  const gameAccount = member(link, 'gameAccount');
  const activeCode = member(link, 'activeCode');
  const account = firstPresent(
    member(gameAccount, 'loginName'),
    member(gameAccount, 'externalGameAccountId'),
    profile.linkedGameAccount,
  );
  const codeValue = firstPresent(member(activeCode, 'code'), member(link, 'code'));
  const code = asText(codeValue);
  const expiry = firstPresent(member(activeCode, 'expiresAt'), member(link, 'expiresAt'));
  const linked = Boolean(member(link, 'linked'));
  const character = member(link, 'primaryCharacter');
  const characterName = member(character, 'name');
  const server = member(link, 'server');
  const hasCode = code !== '';

  const confirm = () => {
    const answer = window.prompt('Введите код привязки', code);
    if (answer) props.onConfirmCode(answer);
  };

  let content;
  if (devWithoutPlatform) {
    content = <p class="orv-small">API привязки недоступно без активной Player-сессии.</p>;
  } else if (linked) {
    content = (
      <div class="orv-dark-box">
        <div class="orv-lines">
          <div>{`Игровой аккаунт: ${asText(account)}`}</div>
          {present(characterName) ? (
            <div>{`Персонаж: ${asText(characterName)}, уровень ${asText(firstPresent(member(character, 'level')) ?? '-')}`}</div>
          ) : null}
          <div>{`Сервер: ${asText(firstPresent(member(server, 'name'), member(server, 'code')) ?? 'ORVANE RU-1')}`}</div>
        </div>
      </div>
    );
  } else if (hasCode) {
    content = (
      <div class="orv-dark-box">
        <div class="orv-lines">
          <div class="orv-link-code">{`Код привязки: ${code}`}</div>
          <div>{`Введите этот код в игре. Истекает: ${asText(expiry ?? '-')}`}</div>
        </div>
      </div>
    );
  } else {
    content = <div class="orv-dark-box">Игровой аккаунт ещё не привязан. Создайте код и введите его в игре.</div>;
  }

  return (
    <div class="orv-screen">
      <PageHeader title="Профиль" subtitle="Аккаунт Orvane и привязка игры" />
      {devWithoutPlatform ? (
        <div class="orv-note orv-note--slate">
          В Dev Mode платформенный API отключен: профиль Orvane и привязка игры недоступны. Переключитесь в Player Mode
          и выполните вход.
        </div>
      ) : null}
      <div class="orv-grid orv-grid--lg-2">
        <Panel>
          <ul class="orv-lines orv-small-lines">
            <li>{`логин: ${asText(profile.username)}`}</li>
            <li>{`email: ${asText(profile.email)}`}</li>
            <li>{`role: ${asText(profile.role)}`}</li>
            <li>{`уровень аккаунта: ${asText(profile.accountLevel)}`}</li>
            <li>{`XP аккаунта: ${asText(profile.accountXp)}`}</li>
            <li>{`очки достижений: ${asText(profile.achievementPoints)}`}</li>
            <li>{`привязанный аккаунт: ${asText(profile.linkedGameAccount)}`}</li>
            <li>{`основной персонаж: ${asText(profile.primaryCharacter)}`}</li>
          </ul>
        </Panel>
        <Panel>
          <h2 class="orv-panel-title">Статус привязки игры</h2>
          {content}
          <div class="orv-actions">
            <Button disabled={devWithoutPlatform} onClick={props.onCreateCode}>
              Создать код привязки
            </Button>
            <Button variant="secondary" disabled={devWithoutPlatform || !hasCode} onClick={confirm}>
              Проверить код
            </Button>
            <Button variant="danger" disabled={devWithoutPlatform || !linked} onClick={props.onUnlink}>
              Отвязать
            </Button>
          </div>
        </Panel>
      </div>
    </div>
  );
}
