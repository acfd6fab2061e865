import type { BootstrapModel } from '../bridge/types';
import { asText } from '../widgets';
import { AccountList } from './AccountList';
import { achievementText } from './fields';

export interface AchievementsScreenProps {
  model: BootstrapModel;
  devWithoutPlatform: boolean;
}

export function AchievementsScreen(props: AchievementsScreenProps) {
  return (
    <AccountList
      {...props}
      title="Достижения"
      subtitle={`Очки: ${asText(props.model.profile.achievementPoints)}`}
      items={props.model.achievements}
      emptyTitle="Достижения не загружены"
      emptyDescription="При наличии данных API здесь будет прогресс, unlocked/locked, recent."
      gridClass="orv-grid--lg-2"
      itemTitle={(item) => achievementText(item, ['title', 'name']) ?? 'Достижение ORVANE'}
      itemText={(item) =>
        achievementText(item, ['description', 'category']) ?? 'Прогресс синхронизирован с сервером ORVANE.'
      }
    />
  );
}
