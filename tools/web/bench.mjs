// The browser side of tools/web/bench.sh: a benchmark program compiled to WebAssembly run in a
// page of headless Chromium, and the web folder's first visit (what the browser transfers, and
// the time from the page's first byte to the splash drawn).
//
//   node tools/web/bench.mjs program DIR NAME [ARGS...]   prints the benchmark library's JSON
//   node tools/web/bench.mjs page WEB_DIR [RUNS]          prints {toSplashBytes, firstVisitBytes,
//                                                          firstByteToSplashMs}, a list each
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PAGE_URL, Session, chromiumArgs, findChromium, tempProfile } from './driver.mjs';
import { serve } from './serve.mjs';

async function program(dir, name, args) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'slog-bench-'));
  const html = path.join(tmp, 'bench.html');
  // The program runs main() as the page loads and reports through print; onExit ends it.
  fs.writeFileSync(html, `<!doctype html><meta charset="utf-8"><script>
var lines = [];
var Module = { arguments: ${JSON.stringify(args)}, print: function (t) { lines.push(t); },
  printErr: function (t) { console.warn(t); },
  onExit: function (code) { window.benchDone = { code: code, out: lines.join('\\n') }; },
  onAbort: function (what) { window.benchDone = { code: 'abort', out: String(what) }; } };
</script><script src="${name}.js"></script>`);
  const server = await serve(dir, { extra: { '/bench.html': html } });
  const profile = tempProfile();
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, pipe: true, userDataDir: profile,
    args: chromiumArgs({ port: server.port, width: 800, height: 600 }),
  });
  try {
    const page = (await browser.pages())[0] || await browser.newPage();
    page.on('console', (m) => process.stderr.write(`${name}: ${m.text()}\n`));
    await page.bringToFront();
    await page.goto(`http://127.0.0.1:${server.port}/bench.html`);
    await page.waitForFunction(() => window.benchDone, { timeout: 900000, polling: 500 });
    const done = await page.evaluate(() => window.benchDone);
    if (done.code !== 0) throw new Error(`${name} exited with ${done.code}: ${done.out}`);
    process.stdout.write(done.out + '\n');
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// Every file of the folder once through the server, so its compressed copies are made before
// the timing (a static server hands out compressed files it already has).
async function warm(port, dir) {
  for (const f of fs.readdirSync(dir)) {
    await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/' + f, headers: { 'accept-encoding': 'gzip' } }, (res) => {
        res.resume();
        res.on('end', resolve);
      }).on('error', reject);
    });
  }
}

// A first visit on a fresh profile: the bytes the server sent (compressed, headers and all)
// until the splash is drawn and until the offline worker holds its copy (it fetches the build
// again past the browser's cache, so that copy matches the build's hashes), and the time from
// the navigation's first byte of response to the page's ready() (its loading screen goes once
// the first frame is on the canvas).
async function visit(server) {
  const profile = tempProfile();
  const sockets = new Set();
  const count = (sock) => sockets.add(sock);
  const sent = () => [...sockets].reduce((n, sock) => n + sock.bytesWritten, 0);
  server.server.on('connection', count);
  const s = await Session.launch({ port: server.port, profileDir: profile });
  try {
    await s.cdp.send('Page.addScriptToEvaluateOnNewDocument', {
      source: `new MutationObserver(function (m, o) {
        var l = document.getElementById('loading');
        if (l && l.hidden) { window.benchReady = performance.now(); o.disconnect(); }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['hidden'] });`,
    });
    await s.page.goto(PAGE_URL);
    await s.page.waitForFunction(() => window.benchReady, { timeout: 120000, polling: 50 });
    const toSplash = sent();
    const ms = await s.page.evaluate(() => window.benchReady - performance.getEntriesByType('navigation')[0].responseStart);
    await s.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    return { toSplash, all: sent(), ms };
  } finally {
    await s.close();
    server.server.off('connection', count);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function page(dir, runs) {
  const server = await serve(dir, { gzip: true });
  try {
    await warm(server.port, dir);
    const visits = [];
    for (let i = 0; i < runs; i++) visits.push(await visit(server));
    process.stdout.write(JSON.stringify({
      toSplashBytes: visits.map((v) => v.toSplash),
      firstVisitBytes: visits.map((v) => v.all),
      firstByteToSplashMs: visits.map((v) => Math.round(v.ms)),
    }) + '\n');
  } finally {
    await server.close();
  }
}

const [what, ...rest] = process.argv.slice(2);
try {
  if (what === 'program' && rest.length >= 2) await program(rest[0], rest[1], rest.slice(2));
  else if (what === 'page' && rest.length >= 1) await page(rest[0], Number(rest[1] || 3));
  else {
    process.stderr.write('usage: bench.mjs program DIR NAME [ARGS...] | page WEB_DIR [RUNS]\n');
    process.exit(2);
  }
} catch (e) {
  process.stderr.write(`bench: ${e.message}\n`);
  process.exit(1);
}
