import type { BootstrapModel } from '../bridge/types';
import { EmptyState, PageHeader, Panel, asText } from '../widgets';
import { AccountNotes } from './AccountNotes';
import { achievementText } from './fields';

export interface AchievementsScreenProps {
  model: BootstrapModel;
  devWithoutPlatform: boolean;
}

export function AchievementsScreen(props: AchievementsScreenProps) {
  const { achievements, profile } = props.model;
  return (
    <div class="orv-screen">
      <PageHeader title="Достижения" subtitle={`Очки: ${asText(profile.achievementPoints)}`} />
      <AccountNotes {...props} />
      {achievements.length === 0 ? (
        <EmptyState
          title="Достижения не загружены"
          description="При наличии данных API здесь будет прогресс, unlocked/locked, recent."
        />
      ) : (
        <div class="orv-grid orv-grid--lg-2">
          {achievements.map((item, index) => (
            <Panel key={index}>
              <div class="orv-item-title">{achievementText(item, ['title', 'name']) ?? 'Достижение ORVANE'}</div>
              <div class="orv-item-text orv-muted">
                {achievementText(item, ['description', 'category']) ?? 'Прогресс синхронизирован с сервером ORVANE.'}
              </div>
            </Panel>
          ))}
        </div>
      )}
    </div>
  );
}
