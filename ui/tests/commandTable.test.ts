// @vitest-environment node
/// <reference types="node" />
// What the page sends, held against what the back end accepts.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_COMMANDS, WAITS_ON_OUTSIDE, type CommandName } from '../src/bridge/commands';
import { commandTable, skipWithoutHarness } from './support/harness';

const SRC = resolve(__dirname, '..', 'src');
// The files that may name commands: the declaration, the wrappers and the transport.
const COMMAND_FILES = ['bridge/commands.ts', 'bridge/api.ts', 'bridge/invoke.ts'];

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory()
      ? sourceFiles(join(dir, entry.name))
      : /\.tsx?$/.test(entry.name)
        ? [join(dir, entry.name)]
        : [],
  );
}

describe.skipIf(skipWithoutHarness)('the page against the back end command table', () => {
  it('sends only commands the back end has, each with exactly its argument keys and kinds', () => {
    const table = new Map(
      commandTable().map((row) => [row.name, Object.fromEntries(row.args.map((arg) => [arg.key, arg.kind]))]),
    );
    const asTheBackEndHasIt = Object.fromEntries(
      Object.keys(PAGE_COMMANDS).map((name) => [name, table.get(name) ?? 'not in the back end table']),
    );
    expect(asTheBackEndHasIt).toEqual(PAGE_COMMANDS);
  });

  it('paints first before exactly the commands whose body waits on the outside world', () => {
    const waits = new Map(commandTable().map((row) => [row.name, row.waitsOnOutside]));
    const names = Object.keys(PAGE_COMMANDS) as CommandName[];
    expect(Object.fromEntries(names.map((name) => [name, waits.get(name) ?? 'not in the back end table']))).toEqual(
      Object.fromEntries(names.map((name) => [name, WAITS_ON_OUTSIDE.has(name)])),
    );
  });
});

describe('the command surface', () => {
  it('is reached only through the bridge wrappers: no command name or sender elsewhere in the page', () => {
    const names = Object.keys(PAGE_COMMANDS);
    const offending = sourceFiles(SRC)
      .map((file) => relative(SRC, file).split('\\').join('/'))
      .filter((file) => !COMMAND_FILES.includes(file))
      .flatMap((file) => {
        const text = readFileSync(join(SRC, file), 'utf8');
        const found = names.filter((name) => text.includes(`'${name}'`) || text.includes(`"${name}"`));
        if (/\b(invokeCommand|sendCommand)\b/.test(text)) found.push('a direct sender');
        return found.map((what) => `${file}: ${what}`);
      });
    expect(offending).toEqual([]);
  });
});
