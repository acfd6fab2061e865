import type { BootstrapModel } from '../bridge/types';
import { AccountList } from './AccountList';
import { rewardText } from './fields';

export interface RewardsScreenProps {
  model: BootstrapModel;
  devWithoutPlatform: boolean;
}

export function RewardsScreen(props: RewardsScreenProps) {
  return (
    <AccountList
      {...props}
      title="Награды"
      subtitle="Награды Orvane, косметика и статусы получения"
      items={props.model.rewards}
      emptyTitle="Наград пока нет"
      emptyDescription="Когда API вернет rewards, они появятся здесь."
      gridClass="orv-grid--lg-3"
      itemTitle={(item) => rewardText(item, ['title', 'name']) ?? 'Награда ORVANE'}
      itemText={(item) => rewardText(item, ['description', 'sourceType']) ?? 'Получена в экосистеме ORVANE.'}
    />
  );
}
