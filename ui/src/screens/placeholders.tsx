// Placeholder pages: the real screens replace these; each shows its header only.
import { PageHeader } from '../widgets';

export const HomeScreen = () => <PageHeader title="ORVANE" subtitle="Лаунчер, аккаунт, сервер и игровой прогресс в одном интерфейсе." />;
export const GamesScreen = () => <PageHeader title="Игры" subtitle="Библиотека ORVANE и доступные игровые модули." />;
export const GameDetailScreen = (props: { title: string; subtitle?: string }) => (
  <PageHeader title={props.title} subtitle={props.subtitle} />
);
export const RewardsScreen = () => <PageHeader title="Награды" subtitle="Награды Orvane, косметика и статусы получения" />;
export const AchievementsScreen = () => <PageHeader title="Достижения" />;
export const ProfileScreen = () => <PageHeader title="Профиль" subtitle="Аккаунт Orvane и привязка игры" />;
export const ServerScreen = () => <PageHeader title="Сервер" subtitle="Статус платформы и локального сервера" />;
export const LogsScreen = () => <PageHeader title="Логи" />;
export const DiagnosticsScreen = () => <PageHeader title="Диагностика" subtitle="Проверки API, клиента и legacy-цепочки" />;
export const SettingsScreen = () => <PageHeader title="Настройки" subtitle="Настройки сохраняются в launcher.config.json" />;
