// @vitest-environment node
/// <reference types="node" />
// The page's modules read downward: no file imports, even for a type, a file that imports it.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const SRC = resolve(__dirname, '..', 'src');
const SOURCE = /\.tsx?$/;
// How a relative specifier without an extension finds its file, as the bundler resolves it.
const SUFFIXES = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'];

const name = (file: string) => relative(SRC, file).split('\\').join('/');

function resolveSpecifier(from: string, specifier: string): string | null {
  const base = resolve(dirname(from), specifier);
  for (const suffix of SUFFIXES) {
    const candidate = base + suffix;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

interface ImportGraph {
  edges: Map<string, string[]>;
  unresolved: string[];
}

/** Every relative import, import type, export-from and import() of the page's own sources. */
function importGraph(): ImportGraph {
  const files = (readdirSync(SRC, { recursive: true }) as string[])
    .map((entry) => join(SRC, entry))
    .filter((file) => SOURCE.test(file))
    .sort();
  const edges = new Map<string, string[]>();
  const unresolved: string[] = [];
  for (const file of files) {
    const targets = new Set<string>();
    for (const { fileName } of ts.preProcessFile(readFileSync(file, 'utf8'), true, true).importedFiles) {
      if (!fileName.startsWith('.')) continue;
      const target = resolveSpecifier(file, fileName);
      if (target === null) unresolved.push(`${name(file)}: ${fileName}`);
      else if (SOURCE.test(target)) targets.add(name(target));
    }
    edges.set(name(file), [...targets].sort());
  }
  return { edges, unresolved };
}

/** One cycle per edge that leads back into the current path, each written from its first file in order. */
function cycles(edges: Map<string, string[]>): string[] {
  const found = new Set<string>();
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (file: string) => {
    path.push(file);
    for (const next of edges.get(file) ?? []) {
      const back = path.indexOf(next);
      if (back >= 0) {
        const loop = path.slice(back);
        const start = loop.indexOf([...loop].sort()[0]);
        const turned = [...loop.slice(start), ...loop.slice(0, start)];
        found.add([...turned, turned[0]].join(' -> '));
      } else if (!done.has(next)) {
        visit(next);
      }
    }
    path.pop();
    done.add(file);
  };
  for (const file of edges.keys()) if (!done.has(file)) visit(file);
  return [...found].sort();
}

describe('the import graph of the page', () => {
  const graph = importGraph();

  it('resolves every relative import to a file', () => {
    expect(graph.edges.size).toBeGreaterThan(0);
    expect(graph.unresolved).toEqual([]);
  });

  it('has no cycle', () => {
    expect(cycles(graph.edges)).toEqual([]);
  });

  it.each([
    ['two files', { 'a.ts': ['b.ts'], 'b.ts': ['a.ts'] }, ['a.ts -> b.ts -> a.ts']],
    ['a file that imports itself', { 'a.ts': ['a.ts'] }, ['a.ts -> a.ts']],
    [
      'a loop entered from outside it',
      { 'z.ts': ['c.ts'], 'c.ts': ['b.ts'], 'b.ts': ['c.ts'] },
      ['b.ts -> c.ts -> b.ts'],
    ],
    ['a diamond', { 'a.ts': ['b.ts', 'c.ts'], 'b.ts': ['d.ts'], 'c.ts': ['d.ts'], 'd.ts': [] }, []],
  ])('finds the cycles of %s', (_name, edges, expected) => {
    expect(cycles(new Map(Object.entries(edges)))).toEqual(expected);
  });
});
