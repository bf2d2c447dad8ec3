// tools/web-run.sh: plays a script in the web build inside headless Chromium and writes the
// trace, with the native runner's exit codes (0, 1, 2) and 3 when the browser or the module
// crashes or hangs. docs/web.md.
//
// Settings from the environment: SLOG_WEB_DIR (the web folder, default build-web/dist),
// SLOG_WEB_TIMEOUT (seconds for the whole run, default 600), SLOG_WEB_HANG (seconds the page
// may go without answering, default 60), SLOG_CHROMIUM (the browser), SLOG_WEB_STATS=1 (call
// counts and the time slogDrive takes, on stderr).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PAGE_URL, Session, tempProfile } from './driver.mjs';
import { serve } from './serve.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const USAGE = 'usage: tools/web-run.sh [--screenshot FILE] [--size W H] [--profile DIR] SCRIPT TRACE';

class UsageError extends Error {}

export function parseArgs(argv) {
  const o = { width: 844, height: 390 };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--screenshot') o.screenshot = value();
    else if (a === '--profile') o.profile = value();
    else if (a === '--size') {
      const w = value();
      const h = value();
      for (const [name, v] of [['W', w], ['H', h]]) {
        if (!/^[1-9][0-9]{0,4}$/.test(v) || Number(v) > 10000) throw new UsageError(`--size ${w} ${h}: ${name} must be whole pixels from 1 to 10000`);
      }
      o.width = Number(w);
      o.height = Number(h);
    } else if (a === '--') rest.push(...argv.splice(i + 1));
    else if (a.startsWith('--')) throw new UsageError(`unknown option ${a}`);
    else rest.push(a);
  }
  if (rest.length !== 2) throw new UsageError(rest.length < 2 ? 'SCRIPT and TRACE are needed' : `one SCRIPT and one TRACE, not ${rest.join(' ')}`);
  for (const [name, v] of [['--screenshot', o.screenshot], ['--profile', o.profile], ['SCRIPT', rest[0]], ['TRACE', rest[1]]]) {
    if (v === '') throw new UsageError(`${name}: an empty file name`);
  }
  [o.script, o.trace] = rest;
  return o;
}

function seconds(name, fallback) {
  const v = process.env[name];
  if (v === undefined || v === '') return fallback;
  const n = Number(v);
  if (!Number.isFinite(n) || n <= 0) throw new UsageError(`${name}=${v}: not a number of seconds`);
  return n;
}

// SLOG_ASSETS_DIR as the native runner reads it, for a folder the web folder's data carries:
// a folder under the repository's assets ("assets/demo" is the page's "demo").
function assetsOfRun(stderr) {
  const dir = process.env.SLOG_ASSETS_DIR;
  if (!dir) return {};
  const rel = path.relative(path.join(ROOT, 'assets'), path.resolve(dir));
  if (rel === '') return {};
  if (rel.startsWith('..') || path.isAbsolute(rel)) {
    throw new UsageError(`SLOG_ASSETS_DIR=${dir}: the web build carries only folders under ${path.join(ROOT, 'assets')}`);
  }
  return { assets: rel.split(path.sep).join('/') };
}

// `prepare(session)`, for tests, runs once the browser is up and before the page opens (an
// emulated screen orientation, a request carried out another way).
export async function run(o, { stderr = process.stderr, prepare } = {}) {
  const say = (text) => stderr.write(`web-run: ${text}\n`);
  const timeout = seconds('SLOG_WEB_TIMEOUT', 600);
  const hang = seconds('SLOG_WEB_HANG', 60);
  let script;
  try {
    script = fs.readFileSync(o.script, 'utf8');
  } catch (e) {
    say(`cannot read the script ${o.script}: ${e.code || e.message}`);
    return 2;
  }
  const webDir = path.resolve(process.env.SLOG_WEB_DIR || path.join(ROOT, 'build-web', 'dist'));
  if (!fs.existsSync(path.join(webDir, 'index.html'))) {
    say(`${webDir} holds no web build (index.html); ./tools/web.sh build makes it`);
    return 3;
  }
  let traceFd;
  try {
    traceFd = o.trace === '-' ? 1 : fs.openSync(o.trace, 'w');
  } catch (e) {
    say(`cannot write the trace ${o.trace}: ${e.code || e.message}`);
    return 2;
  }

  const server = await serve(webDir);
  const profileDir = o.profile ? path.resolve(o.profile) : tempProfile();
  if (o.profile) fs.mkdirSync(profileDir, { recursive: true });
  const consoleTail = [];
  let finish;
  const done = new Promise((resolve) => { finish = (r) => { if (!finish.ended) { finish.ended = true; resolve(r); } }; });
  const crash = (why) => finish({ code: 3, why });

  const onCall = (kind, args) => {
    switch (kind) {
      case 'trace':
        fs.writeSync(traceFd, args[0]);
        return;
      case 'stderr': {
        const text = args[0];
        stderr.write(text.endsWith('\n') ? text : text + '\n');
        return true;
      }
      case 'file': {
        const [file, b64] = args;
        if (!file) throw new Error('slogFile: an empty file name');
        try {
          fs.writeFileSync(path.resolve(file), Buffer.from(b64, 'base64'));
        } catch (e) {
          throw new Error(`slogFile: cannot write ${file}: ${e.code || e.message}`);
        }
        return true;
      }
      case 'exit': {
        const code = args[0];
        if (code === 0 || code === 1 || code === 2) finish({ code });
        else crash(`the page exited with ${JSON.stringify(code)}, which is not 0, 1 or 2`);
        return true;
      }
      case 'error':
        say(args[0]);
        return;
      default:
        return undefined;
    }
  };

  let session;
  let code = 3;
  const timers = [];
  try {
    try {
      session = await Session.launch({
        port: server.port, width: o.width, height: o.height, profileDir,
        run: { name: path.basename(o.script), script, ...assetsOfRun(stderr) }, onCall,
      });
    } catch (e) {
      say(`the browser did not start: ${e.message}`);
      return 3;
    }
    const { page, browser } = session;
    if (prepare) await prepare(session);
    page.on('error', (e) => crash(`the page crashed (${e.message})`));
    page.on('pageerror', (e) => crash(`uncaught error in the page: ${e.message || e}`));
    page.on('console', (m) => {
      consoleTail.push(`${m.type()}: ${m.text()}`);
      if (consoleTail.length > 20) consoleTail.shift();
    });
    browser.on('disconnected', () => crash('the browser went away'));

    timers.push(setTimeout(() => crash(`no slogExit within ${timeout} s (SLOG_WEB_TIMEOUT)`), timeout * 1000));
    // A page stuck in a loop answers nothing: the protocol's own no-op goes unanswered.
    (async () => {
      while (!finish.ended) {
        let timer;
        const answered = await Promise.race([
          session.cdp.send('Runtime.evaluate', { expression: '0' }).then(() => true, () => true),
          new Promise((r) => { timer = setTimeout(() => r(false), hang * 1000); }),
        ]);
        clearTimeout(timer);
        if (!answered) crash(`the page stopped answering for ${hang} s (hung; SLOG_WEB_HANG)`);
        await new Promise((r) => { timers[1] = setTimeout(r, 500); });
      }
    })();

    page.goto(PAGE_URL, { waitUntil: 'domcontentloaded', timeout: timeout * 1000 })
      .catch((e) => crash(`the page did not open: ${e.message}`));

    const r = await done;
    code = r.code;
    if (r.why) {
      say(r.why);
      if (consoleTail.length) stderr.write(`web-run: the page's last console lines:\n  ${consoleTail.join('\n  ')}\n`);
    }
    if (code !== 3 && o.screenshot) {
      try {
        await session.screenshot(path.resolve(o.screenshot));
      } catch (e) {
        say(`the screenshot ${o.screenshot} failed: ${e.message}`);
        code = 3;
      }
    }
    if (process.env.SLOG_WEB_STATS === '1') {
      const s = session.stats;
      say(`stats: ${s.traceCalls} trace calls (${s.traceBytes} bytes), ${s.drives} drive calls` +
          (s.drives ? `, ${(s.driveMs / s.drives).toFixed(2)} ms each on average` : ''));
    }
    return code;
  } finally {
    finish({ code: 3 });
    for (const t of timers) clearTimeout(t);
    if (session) await session.close();
    await server.close();
    if (traceFd !== 1) fs.closeSync(traceFd);
    if (!o.profile) fs.rmSync(profileDir, { recursive: true, force: true, maxRetries: 3 });
  }
}

async function main() {
  let o;
  try {
    o = parseArgs(process.argv.slice(2));
  } catch (e) {
    if (!(e instanceof UsageError)) throw e;
    process.stderr.write(`web-run: ${e.message}\n${USAGE}\n`);
    process.exit(2);
  }
  let code;
  try {
    code = await run(o);
  } catch (e) {
    if (e instanceof UsageError) {
      process.stderr.write(`web-run: ${e.message}\n`);
      code = 2;
    } else {
      process.stderr.write(`web-run: ${e.stack || e}\n`);
      code = 3;
    }
  }
  process.exit(code);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
