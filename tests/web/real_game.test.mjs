// The real game's web folder in headless Chromium: a person's page hidden mid-level plays no
// frames and takes the app-open path on return; after one visit it loads and plays with no
// network; tilt steers in Gyro mode in both landscape orientations, from the raw readings a
// device held that way reports. tests/web/real_build.cjs says where the folder is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import real from './real_build.cjs';
import { PAGE_URL, Session, tempProfile } from '../../tools/web/driver.mjs';
import { run } from '../../tools/web/run.mjs';
import { serve } from '../../tools/web/serve.mjs';
import { ROOT, tmpDir } from './lib.mjs';

const { realDir, realSkip } = real;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A person's page (no runner), its trace (`?trace`) taken by the driver's slogTrace. */
async function openPlay({ profileDir } = {}) {
  const server = await serve(realDir);
  const ownProfile = !profileDir;
  profileDir ||= tempProfile();
  const lines = [];
  const onCall = (kind, args) => {
    if (kind === 'trace') lines.push(...args[0].split('\n').filter(Boolean));
  };
  const s = await Session.launch({ port: server.port, profileDir, onCall });
  s.server = server;
  s.lines = lines;
  s.errors = [];
  s.page.on('pageerror', (e) => s.errors.push(e.message));
  // Read without puppeteer's evaluate, which would count as the player's tap.
  s.value = async (expression) => {
    const r = await s.cdp.send('Runtime.evaluate', { expression, returnByValue: true });
    return r.result.value;
  };
  /** The index of the first trace line from `from` on that matches, once one does. */
  s.trace = async (re, { from = 0, timeoutMs = 60000 } = {}) => {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const i = s.lines.findIndex((l, k) => k >= from && re.test(l));
      if (i >= 0) return i;
      if (Date.now() > end) throw new Error(`no trace line ${re} within ${timeoutMs} ms; the last: ${s.lines.slice(-5).join(' | ')}`);
      await sleep(50);
    }
  };
  s.key = async (...keys) => {
    for (const key of keys) {
      await s.op_key({ type: 'down', key });
      await s.op_key({ type: 'up', key });
    }
    await sleep(150); // a frame or two to take them
  };
  s.done = async () => {
    await s.close();
    await server.close();
    if (ownProfile) fs.rmSync(profileDir, { recursive: true, force: true });
    assert.deepEqual(s.errors, [], 'uncaught errors in the page');
  };
  return s;
}

test('a page hidden mid-level plays no frames and shows the app-open ad on return', { skip: realSkip, timeout: 240000 }, async () => {
  const s = await openPlay();
  try {
    await s.page.goto(`${PAGE_URL}?trace`);
    // From the splash to mission level 1 by the keyboard, as a player without a mouse would
    // (the moves of the menus' focus ring at this page's size).
    await s.trace(/ scene MainMenu /, { timeoutMs: 90000 });
    await sleep(300);
    await s.key('ArrowRight', 'Enter');
    await s.trace(/ store Policy0 1$/);
    await s.key('ArrowRight', 'ArrowUp', 'ArrowUp', 'Enter');
    await s.trace(/ scene Garage /);
    await sleep(300);
    await s.key('ArrowDown', 'ArrowRight', 'Enter');
    // In play the game stands still behind a full-screen ad: its opening is reported once it
    // closes.
    const ad = await s.trace(/ sdk show interstitial /);
    await s.key('Escape');
    await s.trace(/ sdk closed interstitial /);
    await s.key('Enter');
    await s.trace(/ active Mode Selection:Canvas\/MissionPanel true$/);
    await s.key('Enter');
    await s.trace(/ sdk show interstitial /, { from: ad + 1 });
    await s.key('Escape');
    await s.trace(/ scene SampleScene /);
    await s.trace(/ active SampleScene:Canvas\/SkipBtn true$/, { timeoutMs: 90000 });
    await sleep(300);
    await s.key('Enter');
    const playing = await s.trace(/ active SampleScene:Canvas\/UI101 true$/);
    await sleep(1000);
    assert.ok(!s.lines.some((l) => / sdk load app-open /.test(l)), 'an app-open ad asked for before the page was hidden');

    await s.op_visible({ on: false });
    assert.equal(await s.value('document.visibilityState'), 'hidden');
    const hiddenAt = await s.value('Module.slog.frames');
    await sleep(2000);
    assert.equal(await s.value('Module.slog.frames'), hiddenAt, 'game frames played while the page was hidden');
    assert.ok(!s.lines.some((l) => / sdk load app-open /.test(l)), 'the app-open path ran before the page came back');

    await s.op_visible({ on: true });
    await s.trace(/ sdk load app-open /, { from: playing });
    await s.trace(/ sdk show app-open /, { from: playing, timeoutMs: 10000 });
    await sleep(500);
    assert.ok(await s.value('Module.slog.frames') > hiddenAt, 'no frames after the page came back');
  } finally {
    await s.done();
  }
});

test('after one visit the real page loads and plays with the network off', { skip: realSkip, timeout: 240000 }, async () => {
  const s = await openPlay();
  try {
    await s.page.goto(`${PAGE_URL}?trace`);
    await s.trace(/ scene Splash /, { timeoutMs: 90000 });
    // The worker caches the build once the game is up.
    assert.equal(await s.page.evaluate(async () => {
      const w = (await navigator.serviceWorker.ready).active;
      if (w.state !== 'activated') await new Promise((r) => w.addEventListener('statechange', () => w.state === 'activated' && r()));
      return w.state;
    }), 'activated');
    // No server at all, and the browser offline: the page, the module and its data come from
    // the worker's cache, and the game gets past the splash to the menu.
    await s.server.close();
    await s.page.setOfflineMode(true);
    s.lines.length = 0;
    await s.page.reload();
    await s.trace(/ scene Splash /, { timeoutMs: 90000 });
    await s.trace(/ scene MainMenu /, { timeoutMs: 60000 });
    assert.equal(await s.value('!!navigator.serviceWorker.controller'), true);
    assert.equal(await s.page.evaluate(() => fetch('not-in-the-build').then(() => 'reached', () => 'unreachable')), 'unreachable');
    assert.ok(await s.value('Module.slog.frames') > 100);
  } finally {
    await s.done();
  }
});

// ---- tilt ---------------------------------------------------------------------------------
// A device orientation reading as browsers report it in their orientation events: the
// rotation from the earth frame (x east, y north, z up) to the device's (x right, y up along
// its screen in its natural, portrait orientation, z out of the screen) is Rz(alpha) Rx(beta)
// Ry(gamma), beta in [-180, 180), gamma in [-90, 90). Worked out here from the device's pose
// alone, so the game's own conversion is what is tested.
const DEG = Math.PI / 180;
const mul = (a, b) => a.map((row) => b[0].map((_, j) => row.reduce((sum, v, k) => sum + v * b[k][j], 0)));
const rotX = (t) => [[1, 0, 0], [0, Math.cos(t), -Math.sin(t)], [0, Math.sin(t), Math.cos(t)]];
const rotZ = (t) => [[Math.cos(t), -Math.sin(t), 0], [Math.sin(t), Math.cos(t), 0], [0, 0, 1]];

/**
 * The reading of a phone held in front of a player who faces north: screen toward the player,
 * tilted back `back` degrees from upright, turned from its natural orientation by `screenAngle`
 * counterclockwise (90: its top to the left; the page's screen angle), and then turned like a
 * steering wheel by `tilt` degrees clockwise as the player sees it (right positive).
 */
function orientationOf({ screenAngle, back = 30, tilt }) {
  // Upright, natural orientation: device x east, y up, z south (toward the player). Columns
  // are the device's axes in earth coordinates.
  const upright = [[1, 0, 0], [0, 0, -1], [0, 1, 0]];
  // Turning about its own screen normal (device z) counterclockwise by the screen angle, then
  // clockwise by the tilt; leaning the top away from the player is about the earth's east axis.
  const m = mul(rotX(-back * DEG), mul(upright, rotZ((screenAngle - tilt) * DEG)));
  // m = Rz(a) Rx(b) Ry(g): its last row is (-cos b sin g, sin b, cos b cos g), and its middle
  // column's first two entries are (-sin a cos b, cos a cos b).
  const gamma = Math.atan(-m[2][0] / m[2][2]);
  const cb = m[2][2] / Math.cos(gamma);
  const beta = Math.atan2(m[2][1], cb);
  let alpha = Math.atan2(-m[0][1] * Math.sign(cb), m[1][1] * Math.sign(cb)) / DEG;
  if (alpha < 0) alpha += 360;
  return { alpha, beta: beta / DEG, gamma: gamma / DEG };
}

test('the readings of poses whose angles are known', () => {
  // Upright in portrait: beta 90.
  const upright = orientationOf({ screenAngle: 0, back: 1e-9, tilt: 0 });
  assert.ok(Math.abs(upright.beta - 90) < 1e-6 && Math.abs(upright.gamma) < 1e-6, JSON.stringify(upright));
  // In landscape with its top to the left (90) and the screen tilted back, gamma carries the
  // lean: the device's x axis points up, so leaning back turns it about its y axis.
  const side = orientationOf({ screenAngle: 90, back: 30, tilt: 0 });
  assert.ok(Math.abs(side.gamma - -60) < 1e-6 && Math.abs(side.beta) < 1e-6, JSON.stringify(side));
});

// The Gyro tour steers right (toward a crate right of the road) and then left (toward a tree on
// the left), with the tilt each `tilt` line of it asks for; each reading goes to the browser's
// sensor as the pose above gives it, in place of what the game would send.
for (const screenAngle of [90, 270]) {
  test(`Gyro mode steers right and left held in landscape at ${screenAngle}`, { skip: realSkip, timeout: 240000 }, async () => {
    const tour = fs.readFileSync(path.join(ROOT, 'tests', 'window_tours', 'tilt_gyro.txt'), 'utf8');
    const script = tour.split('\n').filter((l) => !/^(screenshot|#check) /.test(l)).join('\n');
    const tilts = [...script.matchAll(/^tilt (-?[0-9.]+)$/gm)].map((m) => Number(m[1]));
    assert.ok(tilts.some((t) => t > 0) && tilts.some((t) => t < 0), 'the tour tilts both ways');
    const dir = tmpDir('slog-web-tilt-');
    const scriptFile = path.join(dir, 'tilt_gyro.txt');
    const traceFile = path.join(dir, 'trace.txt');
    fs.writeFileSync(scriptFile, script);
    let stderr = '';
    const sent = [];
    process.env.SLOG_WEB_DIR = realDir;  // what run() serves
    try {
      const code = await run({ script: scriptFile, trace: traceFile, width: 844, height: 390 }, {
        stderr: { write: (t) => { stderr += t; } },
        prepare: async (session) => {
          await session.op_orientation({ angle: screenAngle });
          const sensor = session.op_tilt.bind(session);
          session.op_tilt = async () => {
            const tilt = tilts[sent.length];
            const reading = orientationOf({ screenAngle, tilt });
            sent.push({ tilt, ...reading });
            await sensor(reading);
          };
        },
      });
      assert.equal(code, 0, `${stderr}\nreadings sent: ${JSON.stringify(sent)}`);
      assert.equal(sent.length, tilts.length);
      assert.match(fs.readFileSync(traceFile, 'utf8'), / controlmode Gyro\n/);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
