// Compares the launcher's URL verdicts with Node's built-in URL (a WHATWG implementation).
// Usage: node url_compare.mjs RESULTS.json (tests/unit/url_test.cpp runs it)
// RESULTS.json: [{input, ok, scheme, host, port, origin, href, standardRefuses, olderHref}, ...]
// from the launcher's parser. Inputs marked standardRefuses are hosts that UTS #46 refuses and
// Node's URL (ada 2.9) accepts: the bidi rule over every label of a domain with a right-to-left
// label, and an xn-- label that encodes ASCII alone. There the launcher must refuse.
// Inputs with olderHref are written by URL Standard rules newer than Node's URL: '^' in the path
// percent-encode set, and an opaque path's space before '?' or '#' as "%20". There Node must give
// olderHref and agree on everything else; the launcher's own form is checked by the caller.
import { readFileSync } from 'node:fs';

const results = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const mismatches = [];
for (const ours of results) {
  let theirs;
  try {
    const u = new URL(ours.input);
    theirs = {
      ok: true,
      scheme: u.protocol.slice(0, -1),
      host: u.hostname,
      port: u.port,
      origin: u.origin,
      href: u.href,
    };
  } catch {
    theirs = { ok: false };
  }
  if (ours.standardRefuses) {
    if (ours.ok || !theirs.ok) {
      mismatches.push({ input: ours.input, differ: ['standardRefuses'], ours, node: theirs });
    }
    continue;
  }
  const movedOn = ours.olderHref !== undefined;
  const keys = theirs.ok && ours.ok ? ['scheme', 'host', 'port', 'origin', 'href'] : ['ok'];
  const differ = keys.filter((k) => theirs[k] !== (movedOn && k === 'href' ? ours.olderHref : ours[k]));
  if (movedOn && ours.ok && ours.href === ours.olderHref) differ.push('olderHref');
  if (differ.length > 0) {
    mismatches.push({ input: ours.input, differ, ours, node: theirs });
  }
}
for (const m of mismatches) console.log(JSON.stringify(m));
process.exit(mismatches.length === 0 ? 0 : 1);
