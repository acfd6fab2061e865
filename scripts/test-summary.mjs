#!/usr/bin/env node
// The closing summary of the test phase: every skipped test with its reason, then one count line,
// read from the JUnit files that ctest (--output-junit) and vitest (the junit reporter) wrote.
// Usage: test-summary.mjs [--failed STEP]... LABEL=FILE...
import { existsSync, readFileSync } from 'node:fs';

const entities = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
const decoded = (text) =>
  text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name) => {
    if (name[0] !== '#') return entities[name] ?? whole;
    return String.fromCodePoint(name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10));
  });
const attribute = (tag, name) => {
  const found = tag.match(new RegExp(`\\s${name}="([^"]*)"`));
  return found ? decoded(found[1]) : '';
};

// GoogleTest writes "FILE:LINE: Skipped" and then the test's message, up to its trace or the
// SKIPPED line; a skip without a message, or a page test's skip, has no reason to show.
function skipReason(body) {
  const out = decoded(body.match(/<system-out>([\s\S]*?)<\/system-out>/)?.[1] ?? '');
  const lines = out.split('\n');
  const at = lines.findIndex((line) => /: Skipped$/.test(line));
  if (at >= 0) {
    const message = [];
    for (const line of lines.slice(at + 1)) {
      if (line.startsWith('Google Test trace:') || line.startsWith('[  SKIPPED ]')) break;
      if (line.trim()) message.push(line.trim());
    }
    if (message.length) return message.join(' ');
  }
  const given = attribute(body.match(/<skipped\b[^>]*>/)?.[0] ?? '', 'message');
  return given && given !== 'SKIP_REGULAR_EXPRESSION_MATCHED' ? given : 'no reason given';
}

function outcomes(file) {
  const xml = readFileSync(file, 'utf8');
  const cases = [];
  for (const found of xml.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const tag = found[1];
    const body = found[3] ?? '';
    const status = attribute(tag, 'status');
    const name = [attribute(tag, 'classname'), attribute(tag, 'name')]
      .filter((part, i, all) => part && (i === 0 ? part !== all[1] : true))
      .join(' > ');
    if (/<(failure|error)\b/.test(body) || status === 'fail') cases.push({ name, kind: 'failed' });
    else if (/<skipped\b/.test(body)) cases.push({ name, kind: 'skipped', reason: skipReason(body) });
    else if (status === 'disabled') cases.push({ name, kind: 'skipped', reason: 'disabled' });
    // ctest counts a test it could not run as failed.
    else if (status === 'notrun') cases.push({ name, kind: 'failed' });
    else cases.push({ name, kind: 'passed' });
  }
  return cases;
}

const failedSteps = [];
const sources = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--failed') failedSteps.push(args[++i]);
  else {
    const at = args[i].indexOf('=');
    sources.push({ label: args[i].slice(0, at), file: args[i].slice(at + 1) });
  }
}

const counts = { passed: 0, failed: 0, skipped: 0 };
const skipped = [];
const missing = [];
for (const { label, file } of sources) {
  if (!existsSync(file)) {
    missing.push(label);
    continue;
  }
  for (const one of outcomes(file)) {
    counts[one.kind]++;
    if (one.kind === 'skipped') skipped.push(`${label}: ${one.name}: ${one.reason}`);
  }
}

console.log(`== skipped tests (${skipped.length})${skipped.length ? ', with their reasons:' : ''}`);
for (const line of skipped) console.log(`   ${line}`);
const notes = [];
if (missing.length) notes.push(`no results from ${missing.join(', ')}`);
notes.push(failedSteps.length ? `failed: ${failedSteps.join(', ')}` : 'every step passed');
console.log(
  `== test phase: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped ` +
    `(${sources.map((s) => s.label).join(', ')}); ${notes.join('; ')}`,
);
