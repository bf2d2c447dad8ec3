// Opens sdl_check.html in headless Chromium (software WebGL) through the driver's browser and
// prints what the page reports once it has finished (it writes #result when every check ran).
//   node tests/web/sdl_check.mjs DIR      (DIR holds sdl_check.html and sdl_check.js)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { chromiumArgs, findChromium } from '../../tools/web/driver.mjs';

// The driver's own pinned package (tools/web/package-lock.json).
const puppeteer = createRequire(new URL('../../tools/web/package.json', import.meta.url))('puppeteer-core');

const dir = path.resolve(process.argv[2] || '.');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'slog-sdl-check-'));
let status = 0;
const browser = await puppeteer.launch({
  executablePath: findChromium(),
  userDataDir: profile,
  pipe: true,
  dumpio: true, // the browser's own complaints reach the test's log
  args: [...chromiumArgs({ port: 9, width: 640, height: 480 }),
    '--autoplay-policy=no-user-gesture-required', '--touch-events=enabled',
    '--allow-file-access-from-files'],
});
try {
  const page = await browser.newPage();
  // What the page says on the way goes to the log, and a crash or an uncaught error ends the
  // wait at once with its reason instead of running into the time limit.
  page.on('console', (m) => console.log(`page: ${m.text()}`));
  let failed;
  const failure = new Promise((resolve) => { failed = resolve; });
  page.on('pageerror', (e) => failed(`uncaught error in the page: ${e.message || e}`));
  page.on('error', (e) => failed(`the page crashed: ${e.message}`));
  await page.goto('file://' + path.join(dir, 'sdl_check.html'));
  // A loaded machine takes its time; the page says when it is done, never by a clock of ours.
  const done = page.waitForFunction(() => document.getElementById('result').textContent !== 'pending',
    { timeout: 90000, polling: 100 });
  const why = await Promise.race([done.then(() => null), failure]).catch(async (e) => {
    const step = await page.evaluate(() => window.checkStep).catch(() => 'unknown');
    return `${e.message} (frames run: ${step ?? 'none'})`;
  });
  if (why) throw new Error(`sdl_check: ${why}`);
  const result = await page.$eval('#result', (e) => e.textContent);
  console.log(result);
  for (const want of ['gl OpenGL ES 3.0', 'audio emscripten', 'wav played', 'glyph DejaVu Sans',
    'touch 1/1 (as mouse 1) mouse 1 key-up 1 pad 1 (game controller) button 1 A 1']) {
    if (!result.includes(want)) {
      console.log(`sdl_check: missing '${want}'`);
      status = 1;
    }
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
