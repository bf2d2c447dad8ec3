// A bare page around the built module, served on 127.0.0.1, and runs of it in headless Chromium
// on a browser profile of the test's choosing: enough to test what the module does with the
// browser's storage and locks, apart from the real page shell and its driver. puppeteer-core is
// the page driver's (tools/web/node_modules, or SLOG_PUPPETEER).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const os = require('os');
const puppeteer = require(process.env.SLOG_PUPPETEER ||
  path.join(__dirname, '..', '..', 'tools', 'web', 'node_modules', 'puppeteer-core'));

const PAGE = `<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{display:block;width:100vw;height:100vh}</style>
</head><body><canvas id="canvas"></canvas><script>
var Module = { canvas: document.getElementById('canvas') };
window.slogPage = { ready: function () { window.slogReady = true; },
  message: function (t) { (window.slogMessages = window.slogMessages || []).push(t); } };
</script><script src="slogmire.js"></script></body></html>`;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the module folder (slogmire.js, .wasm, .data) with the bare page as its index.
async function serve(moduleDir) {
  const server = http.createServer((req, res) => {
    const p = req.url.split('?')[0];
    if (p === '/' || p === '/index.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      return res.end(PAGE);
    }
    fs.readFile(path.join(moduleDir, path.basename(p)), (e, d) => {
      if (e) { res.writeHead(404); return res.end(); }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(p)] || 'application/octet-stream' });
      res.end(d);
    });
  });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Browser profiles made for the tests, removed when the process ends.
const profiles = [];
process.on('exit', () => {
  for (const dir of profiles) fs.rmSync(dir, { recursive: true, force: true });
});

function profile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'slog-web-test-'));
  profiles.push(dir);
  return dir;
}

// A browser on `profileDir`; newPage() and close() as the tests use them.
async function browser(profileDir) {
  return puppeteer.launch({
    executablePath: process.env.SLOG_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profileDir,
    defaultViewport: { width: 844, height: 390 },
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
}

// Plays `script` in runner mode on a page of `ctx`. `onDrive(request, page)` may act on each
// window command after it was carried out (a click); resolves to { code, trace, stderr }, code
// null when the page went away first.
async function run(ctx, url, name, script, { onDrive, timeoutMs = 120000 } = {}) {
  const page = await ctx.newPage();
  let trace = '', stderr = '', finish;
  const done = new Promise(r => finish = r);
  await page.evaluateOnNewDocument((name, script) => { window.slogRun = { name, script }; },
    name, script);
  await page.exposeFunction('slogTrace', t => { trace += t; });
  await page.exposeFunction('slogStderr', t => { stderr += t; });
  await page.exposeFunction('slogExit', c => finish(c));
  await page.exposeFunction('slogDrive', async json => {
    const r = JSON.parse(json);
    if (r.op === 'click') await page.mouse.click(r.x, r.y);
    else if (r.op === 'key') await (r.type === 'down' ? page.keyboard.down(r.key) : page.keyboard.up(r.key));
    if (onDrive) await onDrive(r, page);
  });
  page.on('pageerror', e => { stderr += 'page error: ' + e + '\n'; finish(3); });
  page.on('close', () => finish(null));
  await page.bringToFront();  // a page in the background gets no animation frames
  await page.goto(url);
  const timer = setTimeout(() => finish(3), timeoutMs);
  const code = await done;
  clearTimeout(timer);
  if (!page.isClosed()) await page.close().catch(() => {});  // a test may have closed it
  return { code, trace, stderr };
}

module.exports = { serve, profile, browser, run };
