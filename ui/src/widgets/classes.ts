/** A widget's class attribute: the names that are set, joined by blanks. */
export function classes(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(' ');
}
