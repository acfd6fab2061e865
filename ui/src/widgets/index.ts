// The page's widgets, one file each.
export { asText } from './asText';
export { Button, type ButtonVariant } from './Button';
export { Spinner } from './Spinner';
export { Panel } from './Panel';
export { PageHeader } from './PageHeader';
export { StatusPill, type PillStatus } from './StatusPill';
export { StatCard } from './StatCard';
export { EmptyState } from './EmptyState';
export { AlertBox, LauncherMessage } from './AlertBox';
export { StepList, type StepItem } from './StepList';
export { BrandWordmark } from './BrandWordmark';
export { BrandMark } from './BrandMark';
export { Icon } from './Icon';
