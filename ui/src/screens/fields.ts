import { isObject } from '../bridge/json';
import type { GameStatusResult } from '../bridge/types';

/** The `ok` of the first check with this key; false without a status or such a check. */
export function checkOk(status: GameStatusResult | null | undefined, key: string): boolean {
  const checks = isObject(status) && Array.isArray(status.checks) ? status.checks : [];
  const check = checks.find((item) => isObject(item) && item.key === key);
  return check ? Boolean(check.ok) : false;
}

const hasContent = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** A text with content under the key, shown as it stands; none otherwise. */
export function textField(item: unknown, key: string): string | undefined {
  if (!isObject(item)) return undefined;
  const value = item[key];
  return hasContent(value) ? value : undefined;
}

function nestedText(item: unknown, nestedKey: string, keys: readonly string[]): string | undefined {
  if (!isObject(item)) return undefined;
  const nested = isObject(item[nestedKey]) ? (item[nestedKey] as Record<string, unknown>) : undefined;
  for (const key of keys) {
    const own = item[key];
    const candidate = own === undefined || own === null ? nested?.[key] : own;
    if (hasContent(candidate)) return candidate;
  }
  return undefined;
}

export const rewardText = (item: unknown, keys: readonly string[]) => nestedText(item, 'reward', keys);
export const achievementText = (item: unknown, keys: readonly string[]) => nestedText(item, 'achievement', keys);
