// Reading the benchmark reports of tools/web/bench.sh (no benchmark runs here).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { compare, formatPage, medianUs } from '../../tools/web/bench-report.mjs';

const iter = (name, real, unit = 'us', extra = {}) =>
  ({ name, run_name: name, run_type: 'iteration', real_time: real, cpu_time: real * 9, time_unit: unit, ...extra });
// With repetitions the library adds aggregate rows under the same run name; they must not count.
const agg = (name, what, real) =>
  ({ name: `${name}_${what}`, run_name: name, run_type: 'aggregate', aggregate_name: what, real_time: real, time_unit: 'us' });
const report = (...benchmarks) => JSON.stringify({ context: {}, benchmarks });

test('the median of the repetitions wall times, in microseconds', () => {
  const r = report(iter('BM_A', 3), iter('BM_A', 100), iter('BM_A', 2), agg('BM_A', 'mean', 35), agg('BM_A', 'median', 999),
                   iter('BM_B', 1, 'ms'), iter('BM_B', 4, 'ms'), iter('BM_Ab', 7));
  assert.equal(medianUs(r, 'BM_A', 'r'), 3);
  assert.equal(medianUs(r, 'BM_B', 'r'), 2500); // even count: the middle two's mean, ms to us
  assert.equal(medianUs(report(iter('BM_C', 5000, 'ns')), 'BM_C', 'r'), 5);
  // Rounds in reports of their own are pooled.
  assert.equal(medianUs([report(iter('BM_A', 9)), report(iter('BM_A', 1)), report(iter('BM_A', 4))], 'BM_A', 'r'), 4);
});

test('a report that cannot give a figure is an error naming the report and the benchmark', () => {
  const cases = [
    ['{"benchmarks": [', /web\.json: not a benchmark report/],
    ['{"context": {}}', /web\.json: not a benchmark report \(no "benchmarks"\)/],
    [report(iter('BM_Other', 1)), /web\.json: no runs of BM_A$/],
    [report(agg('BM_A', 'median', 1)), /web\.json: no runs of BM_A$/],
    [report(iter('BM_A', 1, 'fortnights')), /web\.json: BM_A has no wall time/],
    [report(iter('BM_A', 0, 'us', { error_occurred: true, error_message: 'scene did not load' })),
      /web\.json: BM_A failed: scene did not load$/],
  ];
  for (const [text, want] of cases) assert.throws(() => medianUs(text, 'BM_A', 'web.json'), want, text);
});

test('native beside web, per item where an iteration times many', () => {
  const reports = {
    'frame.native': report(iter('BM_Frame', 80, 'ms'), iter('BM_Frame', 90, 'ms'), iter('BM_Frame', 85, 'ms')),
    'frame.web': report(iter('BM_Frame', 170, 'ms')),
    'phys.native': report(iter('BM_V', 8)),
    'phys.web': report(iter('BM_V', 10)),
  };
  const read = (p, side) => reports[`${p}.${side}`];
  const rows = compare(['frame:BM_Frame/10000', 'phys:BM_V'], read);
  assert.deepEqual(rows.map(([n]) => n), ['BM_Frame / 10000', 'BM_V']);
  assert.ok(Math.abs(rows[0][1] - 8.5) < 1e-9 && Math.abs(rows[0][2] - 17) < 1e-9);
  assert.equal(rows[0][3], 2);
  assert.equal(rows[1][3], 1.25);
  assert.throws(() => compare(['frame BM_Frame'], read), /is not PROGRAM:NAME/);
  assert.throws(() => compare(['phys:BM_Frame'], read), /phys\.native\.json: no runs of BM_Frame$/);
});

test("the page's figures are medians over the visits, and a missing one is an error", () => {
  const out = formatPage(JSON.stringify({
    toSplashBytes: [2.8e6, 2.9e6, 2.7e6], firstVisitBytes: [5.6e6, 5.7e6, 5.7e6], firstByteToSplashMs: [1300, 1250, 1400],
  }), 'page.json');
  assert.match(out, /5\.70 MB in all .* 2\.80 MB until the splash/);
  assert.match(out, /median 1300 ms of 3 visits/);
  assert.throws(() => formatPage('{"toSplashBytes": [1], "firstVisitBytes": []}', 'page.json'), /page\.json: no firstVisitBytes$/);
});
