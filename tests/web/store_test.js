// The saved progress in a browser: a write is in IndexedDB when it returns (a reload and a new
// browser on the same profile read it), a purchase cut off by closing the tab is whole or
// absent, an unreadable stored file is set aside, and a second tab on the store is refused.
// The real game's module (tests/web/real_build.cjs says where it is looked for).
'use strict';
const nodeTest = require('node:test');
const assert = require('node:assert');
const { serve, profile, browser, run } = require('./harness');
const { realDir: moduleDir, realSkip } = require('./real_build.cjs');

const test = (name, fn) => nodeTest(name, { skip: realSkip }, fn);
test.before = nodeTest.before;
test.after = nodeTest.after;

let site;
test.before(async () => { if (!realSkip) site = await serve(moduleDir); });
test.after(() => site && site.close());

const lines = (...l) => l.join('\n') + '\n';
const TO_MENU = ['expect scene Splash', 'wait-until scene MainMenu 9',
  'press Canvas/PolicyPanel/Box/AcceptBtn'];

// IndexedDB of the page's origin, from inside a page of it.
async function storedFiles(ctx) {
  const page = await ctx.newPage();
  await page.goto(site.url + 'slogmire.js');  // same origin, without starting the game
  const files = await page.evaluate(() => new Promise((done, fail) => {
    const req = indexedDB.open('/slogmire');
    req.onerror = () => fail(req.error);
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return done({});
      const out = {};
      const cur = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cur.onsuccess = () => {
        const c = cur.result;
        if (!c) return done(out);
        out[c.key] = c.value.contents ? Array.from(c.value.contents.slice(0, 16)) : 'folder';
        c.continue();
      };
    };
  }));
  await page.close();
  return files;
}

test('a write is in IndexedDB once it returns: a reload and a new browser read it', async () => {
  const dir = profile();
  let ctx = await browser(dir);
  let r = await run(ctx, site.url, 'write.txt', lines(...TO_MENU,
    'store coins 7', 'relaunch', 'expect scene Splash', 'expect store coins 7', 'store fuel 3'));
  assert.strictEqual(r.code, 0, r.stderr);
  assert.match(r.trace, / store coins 7\n/);
  // After the relaunch the trace's clock goes on from where it was.
  const times = r.trace.trim().split('\n').map(l => parseFloat(l));
  assert.ok(times.every((t, i) => i === 0 || t >= times[i - 1]), 'trace times go back');
  await ctx.close();
  ctx = await browser(dir);
  r = await run(ctx, site.url, 'read.txt', lines('expect store coins 7', 'expect store fuel 3'));
  assert.strictEqual(r.code, 0, r.stderr);
  await ctx.close();
});

test('a purchase cut off by closing the tab is whole or absent', async (t) => {
  const buy = lines(...TO_MENU, 'store TotalCash 1500', 'press Canvas/MainPanel/PlayBtn',
    'wait-until scene Garage 1', 'press Canvas/RightBtn', 'press Canvas/BuyBtn',
    'expect store Vehicle1 1');
  const whole = lines('expect store TotalCash 0', 'expect store Vehicle1 1');
  const absent = lines('expect store TotalCash 1500', 'expect store Vehicle1 0');
  const seen = { whole: 0, absent: 0 };
  // The tab closes at moments from before the game sees the click to well after the write.
  for (const delayMs of [0, 2, 5, 10, 20, 40, 80, 160, 400]) {
    const dir = profile();
    let ctx = await browser(dir);
    let clicks = 0;
    await run(ctx, site.url, 'buy.txt', buy, {
      // The fourth click is Buy: the game handles it once the click's request resolves.
      onDrive: (req, page) => {
        if (req.op !== 'click' || ++clicks !== 4) return;
        setTimeout(() => page.close({ runBeforeUnload: false }).catch(() => {}), delayMs);
      },
    });
    await ctx.close();
    ctx = await browser(dir);
    const w = await run(ctx, site.url, 'whole.txt', whole);
    const a = await run(ctx, site.url, 'absent.txt', absent);
    await ctx.close();
    assert.ok((w.code === 0) !== (a.code === 0),
      `after ${delayMs} ms: whole ${w.code} (${w.stderr}), absent ${a.code} (${a.stderr})`);
    seen[w.code === 0 ? 'whole' : 'absent']++;
  }
  t.diagnostic(`whole ${seen.whole}, absent ${seen.absent}`);
});

test('an unreadable stored file is set aside and the game starts fresh', async () => {
  const dir = profile();
  let ctx = await browser(dir);
  let r = await run(ctx, site.url, 'first.txt', lines('store coins 9'));
  assert.strictEqual(r.code, 0, r.stderr);
  // The stored file's bytes turned to something that is not a store.
  const page = await ctx.newPage();
  await page.goto(site.url + 'slogmire.js');
  await page.evaluate(() => new Promise((done, fail) => {
    const req = indexedDB.open('/slogmire');
    req.onsuccess = () => {
      const tx = req.result.transaction('FILE_DATA', 'readwrite');
      const st = tx.objectStore('FILE_DATA');
      const get = st.get('/slogmire/store.db');
      get.onsuccess = () => {
        const v = get.result;
        v.contents = new TextEncoder().encode('not a store at all, just text');
        v.timestamp = new Date(v.timestamp.getTime() + 1000);
        st.put(v, '/slogmire/store.db');
      };
      tx.oncomplete = () => done();
      tx.onerror = () => fail(tx.error);
    };
    req.onerror = () => fail(req.error);
  }));
  await page.close();
  r = await run(ctx, site.url, 'again.txt', lines(
    'expect trace was not readable', 'expect store coins 0', 'store coins 2'));
  assert.strictEqual(r.code, 0, r.stderr);
  assert.match(r.trace, /error store "\/slogmire\/store\.db" was not readable .*moved it to "\/slogmire\/store\.db\.corrupt"/);
  const files = await storedFiles(ctx);
  assert.deepStrictEqual(files['/slogmire/store.db.corrupt'],
    Array.from(new TextEncoder().encode('not a store at all, just text').slice(0, 16)));
  assert.deepStrictEqual(files['/slogmire/store.db'].slice(0, 6), Array.from(Buffer.from('SQLite')));
  await ctx.close();
});

test('a second tab on the store is told another game holds it, and never starts', async () => {
  const ctx = await browser(profile());
  const first = await ctx.newPage();
  await first.bringToFront();  // a page in the background gets no animation frames
  await first.goto(site.url);
  await first.waitForFunction(() => window.slogReady === true, { timeout: 60000 });
  const second = await ctx.newPage();
  await second.goto(site.url);
  await second.waitForFunction(() => (window.slogMessages || []).length > 0, { timeout: 60000 });
  const said = await second.evaluate(() => window.slogMessages);
  assert.match(said[0], /is in use: another game holds it/);
  assert.strictEqual(await second.evaluate(() => window.slogReady === true), false);
  // The first goes on, and once it is gone a new tab has the store.
  assert.strictEqual(await first.evaluate(() => window.slogReady), true);
  await first.close();
  await second.close();
  const r = await run(ctx, site.url, 'after.txt', lines('store coins 1'));
  assert.strictEqual(r.code, 0, r.stderr);
  await ctx.close();
});
