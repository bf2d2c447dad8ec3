// Reading the benchmark library's JSON reports for tools/web/bench.sh: the median of each
// benchmark's repetitions (wall time: the browser's process CPU clock is not the program's),
// and the table of native beside web.
//
//   node tools/web/bench-report.mjs table DIR PROGRAM:NAME[/N]...
//       DIR/PROGRAM.native*.json beside DIR/PROGRAM.web*.json (every report of each side
//       pooled); /N: a repetition's time is N items'
//   node tools/web/bench-report.mjs page PAGE.json
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const TO_US = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };

/** The median of numbers (the mean of the middle two for an even count). */
export function median(xs) {
  if (!xs.length) throw new Error('median of nothing');
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function runsOf(report, name, where) {
  let json = report;
  if (typeof report === 'string') {
    try {
      json = JSON.parse(report);
    } catch (e) {
      throw new Error(`${where}: not a benchmark report (${e.message})`);
    }
  }
  if (!Array.isArray(json?.benchmarks)) throw new Error(`${where}: not a benchmark report (no "benchmarks")`);
  return json.benchmarks.filter((b) => b.run_name === name && (b.run_type ?? 'iteration') === 'iteration');
}

/**
 * The median wall time in microseconds of benchmark `name` over one report or a list of them
 * (their text, or the parsed objects), from the repetitions themselves: the library's own
 * "median" row exists only with more than one repetition in a report. `where` names the
 * report(s) in errors.
 */
export function medianUs(reports, name, where) {
  const runs = (Array.isArray(reports) ? reports : [reports]).flatMap((r) => runsOf(r, name, where));
  if (!runs.length) throw new Error(`${where}: no runs of ${name}`);
  return median(runs.map((b) => {
    const k = TO_US[b.time_unit];
    if (!k || !Number.isFinite(b.real_time)) throw new Error(`${where}: ${name} has no wall time in a known unit`);
    if (b.error_occurred) throw new Error(`${where}: ${name} failed: ${b.error_message}`);
    return b.real_time * k;
  }));
}

function fmtUs(us) {
  return us >= 1000 ? `${(us / 1000).toFixed(2)} ms` : `${us.toFixed(2)} us`;
}

/**
 * The rows of native beside web: [label, native us, web us, ratio], one a spec PROGRAM:NAME[/N]
 * (N: each timed iteration covers N items, and the row is one item's time). `read(program,
 * side)` gives a report's text (or a list of them) and `where(program, side)` its name for errors.
 */
export function compare(specs, read, where = (p, side) => `${p}.${side}.json`) {
  return specs.map((spec) => {
    const m = /^([\w.-]+):(\w+)(?:\/(\d+))?$/.exec(spec);
    if (!m) throw new Error(`'${spec}' is not PROGRAM:NAME[/N]`);
    const [, prog, name, per] = m;
    const n = Number(per || 1);
    const us = (side) => medianUs(read(prog, side), name, where(prog, side)) / n;
    const a = us('native');
    const b = us('web');
    return [n > 1 ? `${name} / ${n}` : name, a, b, b / a];
  });
}

export function formatTable(rows) {
  const w = Math.max(9, ...rows.map(([n]) => n.length));
  const lines = [`${'benchmark'.padEnd(w)}  ${'native'.padStart(10)}  ${'web'.padStart(10)}  web/native`];
  for (const [n, a, b, r] of rows) {
    lines.push(`${n.padEnd(w)}  ${fmtUs(a).padStart(10)}  ${fmtUs(b).padStart(10)}  ${r.toFixed(2)}x`);
  }
  return lines.join('\n');
}

/** bench.mjs page's output in words: medians over the visits. */
export function formatPage(text, where) {
  let p;
  try {
    p = JSON.parse(text);
  } catch (e) {
    throw new Error(`${where}: not the page's figures (${e.message})`);
  }
  for (const k of ['toSplashBytes', 'firstVisitBytes', 'firstByteToSplashMs']) {
    if (!Array.isArray(p[k]) || !p[k].length) throw new Error(`${where}: no ${k}`);
  }
  const mb = (b) => `${(b / 1e6).toFixed(2)} MB`;
  return [
    `first visit, compressed: ${mb(median(p.firstVisitBytes))} in all (page and offline copy),` +
      ` ${mb(median(p.toSplashBytes))} until the splash`,
    `first byte to splash drawn: median ${Math.round(median(p.firstByteToSplashMs))} ms` +
      ` of ${p.firstByteToSplashMs.length} visits (${p.firstByteToSplashMs.join(', ')})`,
  ].join('\n');
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const [what, ...rest] = process.argv.slice(2);
  try {
    if (what === 'table' && rest.length >= 2) {
      const [dir, ...specs] = rest;
      const files = (p, side) => fs.readdirSync(dir).filter((f) => f.startsWith(`${p}.${side}`) && f.endsWith('.json'))
        .map((f) => path.join(dir, f));
      const read = (p, side) => files(p, side).map((f) => fs.readFileSync(f, 'utf8'));
      const where = (p, side) => files(p, side).join(', ') || path.join(dir, `${p}.${side}*.json`);
      console.log(formatTable(compare(specs, read, where)));
    } else if (what === 'page' && rest.length === 1) {
      console.log(formatPage(fs.readFileSync(rest[0], 'utf8'), rest[0]));
    } else {
      console.error('usage: bench-report.mjs table DIR PROGRAM:NAME[/N]... | page PAGE.json');
      process.exit(2);
    }
  } catch (e) {
    console.error(`bench-report: ${e.message}`);
    process.exit(1);
  }
}
