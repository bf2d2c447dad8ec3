// The page in play mode (a person opens it), around the test module: installable, offline after
// one visit, a new build at the next start with the saved progress kept, the upright hint, the
// first tap, the wake lock, and what the module asks of the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { PAGE_URL, Session, tempProfile } from '../../tools/web/driver.mjs';
import { serve } from '../../tools/web/serve.mjs';
import { makeDist, pngSize, tmpDir, webRun } from './lib.mjs';

let dist;
before(async () => {
  dist = tmpDir('slog-web-dist-');
  await makeDist(dist);
});
after(() => fs.rmSync(dist, { recursive: true, force: true }));

/** The page opened as a person would: no run set up. */
async function open({ dir = dist, profileDir, width, height, extraArgs } = {}) {
  const server = await serve(dir);
  const ownProfile = !profileDir;
  profileDir ||= tempProfile();
  const s = await Session.launch({ port: server.port, profileDir, width, height, extraArgs });
  const errors = [];
  s.page.on('pageerror', (e) => errors.push(e.message));
  s.server = server;
  s.errors = errors;
  // Polled without puppeteer's evaluate, which would count as a tap on the page.
  s.ready = async () => {
    for (let i = 0; i < 600; i++) {
      const r = await s.cdp.send('Runtime.evaluate', {
        expression: "document.getElementById('loading').hidden && !!window.slogFixtureLabel", returnByValue: true,
      }).catch(() => null); // between two documents
      if (r?.result?.value === true) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error('the page never became ready');
  };
  s.load = async () => {
    await s.page.goto(PAGE_URL, { waitUntil: 'load' });
    await s.ready();
  };
  s.done = async () => {
    await s.close();
    await server.close();
    if (ownProfile) fs.rmSync(profileDir, { recursive: true, force: true });
    assert.deepEqual(errors, [], 'uncaught errors in the page');
  };
  return s;
}

const workerReady = (s) => s.page.evaluate(async () => {
  const w = (await navigator.serviceWorker.ready).active;
  if (w.state !== 'activated') await new Promise((r) => w.addEventListener('statechange', () => w.state === 'activated' && r()));
  return w.state;
});

test('installable, and playable offline after the first visit', async () => {
  const s = await open();
  try {
    await s.load();
    assert.equal(await workerReady(s), 'activated');
    // The browser's own reading of the manifest, and its verdict on installing.
    const m = await s.cdp.send('Page.getAppManifest');
    assert.deepEqual(m.errors, []);
    const manifest = JSON.parse(m.data);
    assert.equal(manifest.name, 'Slogmire');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    for (const want of [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]) {
      assert.ok(manifest.icons.some((i) => i.sizes === want[0] && i.purpose === want[1]), `an icon ${want.join(' ')}`);
    }
    for (const icon of manifest.icons) {
      assert.deepEqual(pngSize(path.join(dist, icon.src)).join('x'), icon.sizes, icon.src);
    }
    const { installabilityErrors } = await s.cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    assert.equal(await s.page.evaluate(() => document.getElementById('progress-fill').style.width), '100%');

    // No server at all, and the browser offline: everything must come from the worker.
    await s.server.close();
    await s.page.setOfflineMode(true);
    await s.page.reload();
    await s.ready();
    assert.deepEqual(await s.page.evaluate(() => [!!navigator.serviceWorker.controller, window.slogFixtureLabel]), [true, 'A']);
    assert.equal(await s.page.evaluate(() => fetch('not-in-the-build').then(() => 'reached', () => 'unreachable')), 'unreachable');
  } finally {
    await s.done();
  }
});

test('a new build takes over at the next start; the saved progress stays', async () => {
  const dir = tmpDir('slog-web-dist-');
  const profileDir = tempProfile();
  try {
    const a = await makeDist(dir, { label: 'A' });
    const s = await open({ dir, profileDir });
    try {
      await s.load();
      await workerReady(s);
      await s.page.evaluate(() => new Promise((resolve, reject) => {
        const r = indexedDB.open('slog-fixture', 1);
        r.onupgradeneeded = () => r.result.createObjectStore('kv');
        r.onsuccess = () => {
          const t = r.result.transaction('kv', 'readwrite');
          t.objectStore('kv').put('7', 'Level3');
          t.oncomplete = () => {
            r.result.close();
            resolve();
          };
          t.onerror = () => reject(t.error);
        };
      }));
      const b = await makeDist(dir, { label: 'B' });
      assert.notEqual(a.id, b.id);
      // The first start after the change plays A and fetches B, which takes over from A's cache
      // once it is whole; the next start plays B.
      await s.load();
      assert.equal(await s.page.evaluate(() => window.slogFixtureLabel), 'A');
      await s.page.waitForFunction((name) => caches.keys().then((k) => k.join() === name), { timeout: 10000 }, `slogmire-${b.id}`);
      assert.equal(await s.page.evaluate(() => window.slogFixtureLabel), 'A', 'a page that plays keeps its build');
      await s.load();
      assert.equal(await s.page.evaluate(() => window.slogFixtureLabel), 'B');
      const level = await s.page.evaluate(() => new Promise((resolve) => {
        indexedDB.open('slog-fixture', 1).onsuccess = (e) => {
          e.target.result.transaction('kv').objectStore('kv').get('Level3').onsuccess = (g) => resolve(g.target.result);
        };
      }));
      assert.equal(level, '7');
    } finally {
      await s.done();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
});

test('a run meets the newest build at once, even with an older one cached', async () => {
  const dir = tmpDir('slog-web-dist-');
  const profile = tempProfile();
  try {
    await makeDist(dir, { label: 'A' });
    let r = await webRun(['--profile', profile], { dist: dir, script: 'worker\nbuild\nexit 0\n' });
    assert.equal(r.code, 0, r.stderr);
    assert.match(r.trace, /^worker activated .*\nbuild A\n$/);
    await makeDist(dir, { label: 'B' });
    r = await webRun(['--profile', profile], { dist: dir, script: 'build\nworker\nexit 0\n' });
    assert.equal(r.code, 0, r.stderr);
    assert.equal(r.trace, 'build B\nworker activated controlled true\n');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('held upright a phone shows the hint, which taps go through; sideways or on a desktop, none', async () => {
  const s = await open({ width: 390, height: 844 });
  try {
    await s.load();
    const look = () => s.page.evaluate(() => {
      const hint = getComputedStyle(document.getElementById('turn')).display !== 'none';
      return [hint, document.elementFromPoint(innerWidth / 2, innerHeight / 2).id];
    });
    assert.deepEqual(await look(), [true, 'canvas']);
    await s.op_size({ w: 844, h: 390 });
    assert.deepEqual(await look(), [false, 'canvas']);
    // A desktop browser's narrow window is no phone held upright.
    await s.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await s.op_size({ w: 390, h: 844 });
    assert.deepEqual(await look(), [false, 'canvas']);
  } finally {
    await s.done();
  }
});

test('the first tap: sound, full screen, the back entry; a tap is a touch only, never a click too', async () => {
  // As on a phone: sound waits for the first tap.
  const s = await open({ extraArgs: ['--autoplay-policy=document-user-activation-required'] });
  try {
    await s.load();
    // The module makes its audio context before any tap (puppeteer's own evaluate would count
    // as one).
    const made = await s.cdp.send('Runtime.evaluate', { expression: '(window.testAudio = new AudioContext()).state', returnByValue: true });
    assert.equal(made.result.value, 'suspended');
    const before = await s.page.evaluate(() => history.length);
    await s.op_touch({ touches: [{ id: 1, x: 400, y: 200 }] });
    await s.op_touch({ touches: [] });
    await s.page.waitForFunction(() => testAudio.state === 'running' && document.fullscreenElement, { timeout: 5000 });
    const seen = await s.page.evaluate(() => window.slogFixtureSeen.splice(0));
    assert.deepEqual(seen.filter((e) => /^(touch|mouse|click)/.test(e)).map((e) => e.split(' ')[0]), ['touchstart', 'touchend']);
    assert.equal(await s.page.evaluate(() => history.length), before + 1);
    // The back gesture pops the entry: the game's back action, and the entry is back.
    await s.page.evaluate(() => history.back());
    await s.page.waitForFunction(() => window.slogFixtureSeen.includes('back'), { timeout: 5000 });
    assert.equal(await s.page.evaluate(() => history.state && history.state.slogBack), true);
  } finally {
    await s.done();
  }
});

test('the screen stays awake while the game asks, again after the page was hidden', async () => {
  const s = await open();
  try {
    await s.load();
    await s.page.evaluate(() => {
      window.locks = [];
      const request = navigator.wakeLock.request.bind(navigator.wakeLock);
      navigator.wakeLock.request = (type) => request(type).then((l) => { locks.push(l); return l; });
      slogPage.keepAwake(true);
    });
    const held = () => s.page.evaluate(() => locks.map((l) => l.released));
    await s.page.waitForFunction(() => locks.length === 1);
    await s.op_visible({ on: false });
    await s.op_visible({ on: true });
    await s.page.waitForFunction(() => locks.length === 2);
    assert.deepEqual(await held(), [true, false]);
    await s.page.evaluate(() => slogPage.keepAwake(false));
    await s.page.waitForFunction(() => locks[1].released);
  } finally {
    await s.done();
  }
});

test('links, sharing, quitting and the message box', async () => {
  const s = await open();
  try {
    await s.load();
    await s.browser.defaultBrowserContext().overridePermissions('http://slogmire.localhost', ['clipboard-read', 'clipboard-write']);
    assert.equal(await s.page.evaluate(() => slogPage.openLink('javascript:alert(1)')), false);
    const tab = s.browser.waitForTarget((t) => t.url().endsWith('/LICENSES.txt'), { timeout: 10000 });
    assert.equal(await s.page.evaluate(() => slogPage.openLink('http://slogmire.localhost/LICENSES.txt')), true);
    await tab;
    // Back to the game's tab, which the clipboard needs focused.
    await s.page.bringToFront();
    await s.page.waitForFunction(() => document.hasFocus() && document.visibilityState === 'visible');
    // Chromium on Linux has no share sheet: the text goes to the clipboard, and the page says so.
    assert.equal(await s.page.evaluate(() => slogPage.share('Slogmire', 'Mud, trucks and a trailer')), 'copied');
    assert.equal(await s.page.evaluate(() => navigator.clipboard.readText()), 'Mud, trucks and a trailer');
    assert.match(await s.page.evaluate(() => document.getElementById('notice').textContent), /Copied to the clipboard/);

    await s.page.evaluate(() => slogPage.message('The game is open in another tab.'));
    assert.deepEqual(await s.page.evaluate(() => [document.getElementById('message').hidden, document.getElementById('message-text').textContent]),
                     [false, 'The game is open in another tab.']);
    await s.page.evaluate(() => slogPage.quit());
    assert.deepEqual(await s.page.evaluate(() => ['thanks', 'message', 'loading'].map((id) => document.getElementById(id).hidden)), [false, true, true]);
  } finally {
    await s.done();
  }
});
