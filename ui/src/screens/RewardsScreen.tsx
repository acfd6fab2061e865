import type { BootstrapModel } from '../bridge/types';
import { EmptyState, PageHeader, Panel } from '../widgets';
import { AccountNotes } from './AccountNotes';
import { rewardText } from './fields';

export interface RewardsScreenProps {
  model: BootstrapModel;
  devWithoutPlatform: boolean;
}

export function RewardsScreen(props: RewardsScreenProps) {
  const { rewards } = props.model;
  return (
    <div class="orv-screen">
      <PageHeader title="Награды" subtitle="Награды Orvane, косметика и статусы получения" />
      <AccountNotes {...props} />
      {rewards.length === 0 ? (
        <EmptyState title="Наград пока нет" description="Когда API вернет rewards, они появятся здесь." />
      ) : (
        <div class="orv-grid orv-grid--lg-3">
          {rewards.map((item, index) => (
            <Panel key={index}>
              <div class="orv-item-title">{rewardText(item, ['title', 'name']) ?? 'Награда ORVANE'}</div>
              <div class="orv-item-text orv-muted">
                {rewardText(item, ['description', 'sourceType']) ?? 'Получена в экосистеме ORVANE.'}
              </div>
            </Panel>
          ))}
        </div>
      )}
    </div>
  );
}
