// What the driver's functions cost a page, timed from inside the page around the test module
// (tests/web/fixture), beside the bare round trip of the same run: a request the driver refuses
// at once crosses page -> driver -> page and does nothing else.
//
//   node tools/web/bench-driver.mjs [N]      N calls of each kind (default 300)
import fs from 'node:fs';
import { makeDist, tmpDir } from '../../tests/web/lib.mjs';
import { PAGE_URL, Session, tempProfile } from './driver.mjs';
import { serve } from './serve.mjs';

const n = Number(process.argv[2] || 300);
const dist = tmpDir('slog-bench-dist-');
const profileDir = tempProfile();
await makeDist(dist);
const server = await serve(dist);
let traced = 0;
const s = await Session.launch({
  port: server.port,
  profileDir,
  run: { name: 'bench', script: 'quiet\n' },
  onCall: (kind, args) => { if (kind === 'trace') traced += args[0].length; },
});
try {
  await s.page.goto(PAGE_URL);
  await s.page.waitForFunction(() => window.slogFixtureLabel);
  const pad = { op: 'pad', connected: true, buttons: Array(17).fill(false), axes: [0, 0, 0, 0] };
  const kinds = [
    ['round trip (a refused request)', [{ op: 'ping' }]],
    ['key down and up, each', [{ op: 'key', type: 'down', key: 'ArrowUp' }, { op: 'key', type: 'up', key: 'ArrowUp' }]],
    ['click', [{ op: 'click', x: 400, y: 200 }]],
    ['touch down and up, each', [{ op: 'touch', touches: [{ id: 1, x: 300, y: 200 }] }, { op: 'touch', touches: [] }]],
    ['focus off and on, each', [{ op: 'focus', on: false }, { op: 'focus', on: true }]],
    ['pad state', [pad]],
  ];
  const rows = [];
  let t = performance.now();
  for (let i = 0; i < n; i++) await s.cdp.send('Runtime.evaluate', { expression: '0' });
  rows.push(['driver -> page -> driver, bare protocol', (performance.now() - t) / n]);
  for (const [name, reqs] of kinds) {
    const ms = await s.page.evaluate(async (reqs, n) => {
      const t0 = performance.now();
      for (let i = 0; i < n; i++) await window.slogDrive(reqs[i % reqs.length]).catch(() => {});
      return (performance.now() - t0) / n;
    }, reqs, n);
    rows.push([name, ms]);
  }
  // The trace: what a call costs the page (it does not wait), and a batch of lines.
  const batch = 'T text Scene:Canvas/Panel/Label 0.5\n'.repeat(100);
  const [one, many] = await s.page.evaluate((n, batch) => {
    const t0 = performance.now();
    for (let i = 0; i < n * 10; i++) window.slogTrace('T log one line\n');
    const t1 = performance.now();
    for (let i = 0; i < n; i++) window.slogTrace(batch);
    return [(t1 - t0) / (n * 10), (performance.now() - t1) / n];
  }, n, batch);
  const want = n * 10 * 'T log one line\n'.length + n * batch.length;
  const t0 = performance.now();
  while (traced < want && performance.now() - t0 < 60000) await new Promise((r) => setTimeout(r, 10));
  rows.push(['slogTrace, one line (page side)', one], ['slogTrace, 100 lines (page side)', many],
            [`all ${n * 11} trace calls at the driver`, (performance.now() - t0)]);
  const width = Math.max(...rows.map(([k]) => k.length));
  console.log(`chromium ${await s.browser.version()}, ${n} calls each`);
  for (const [k, ms] of rows) console.log(`${k.padEnd(width)}  ${ms.toFixed(3)} ms`);
} finally {
  await s.close();
  await server.close();
  fs.rmSync(dist, { recursive: true, force: true });
  fs.rmSync(profileDir, { recursive: true, force: true });
}
