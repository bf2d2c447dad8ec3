// The browser side of tools/web-run.sh: the system's headless Chromium, the page's driver
// functions (slogTrace, slogStderr, slogFile, slogExit, slogDrive) and every slogDrive request
// carried out through the browser's own input, sensor, window and network machinery.
// docs/web.md has the interface; what each request does in Chromium, and why, is said here.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// The page always lives at this origin, whatever port the server has, so a kept profile finds
// its saved progress (IndexedDB is per origin) and its offline worker again. *.localhost is a
// secure context, as the worker, the wake lock and the orientation events need.
export const ORIGIN_HOST = 'slogmire.localhost';
export const PAGE_URL = `http://${ORIGIN_HOST}/`;

export class DriveError extends Error {}

export function findChromium() {
  if (process.env.SLOG_CHROMIUM) return process.env.SLOG_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir || '.', name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium; or set SLOG_CHROMIUM)');
}

export function chromiumArgs({ port, width, height }) {
  const args = [
    '--headless=new',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    // A container's /dev/shm may be a few MB: the renderer's shared memory goes to /tmp instead.
    '--disable-dev-shm-usage',
    `--window-size=${width},${height}`,
    `--host-resolver-rules=MAP ${ORIGIN_HOST} 127.0.0.1:${port}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // root has no user namespace sandbox
  return args;
}

const DRIVER_BINDING = '__slogDriver';

// Runs first in every document of the page (reloads included), before the page's own scripts.
function pageInit(run, binding) {
  if (window !== window.top) return;
  const send = window[binding];
  let seq = 0;
  const pending = new Map();
  const call = (kind, ...args) => new Promise((resolve, reject) => {
    const id = ++seq;
    pending.set(id, { resolve, reject });
    send(JSON.stringify([kind, id, ...args]));
  });
  Object.defineProperty(window, '__slogSettle', {
    value: (id, ok, value) => {
      const p = pending.get(id);
      pending.delete(id);
      if (p) ok ? p.resolve(value) : p.reject(new Error(value));
    },
  });
  // The trace is the hot path: no answer, no promise; the driver keeps the order.
  window.slogTrace = (text) => { send(JSON.stringify(['trace', 0, String(text)])); };
  window.slogStderr = (text) => call('stderr', String(text));
  window.slogFile = (file, base64) => call('file', String(file), String(base64));
  window.slogExit = (code) => call('exit', code);
  window.slogDrive = (request) => call('drive', typeof request === 'string' ? request : JSON.stringify(request));
  if (run) {
    window.slogRun = run;
    // A run has one tab: a new one in front would hide the game (its frames stop, the app goes
    // to the background), which no native run does. The game traces the link; the page says
    // the browser kept the tab from opening.
    window.open = () => null;
  }
}

// A standard-mapping pad behind navigator.getGamepads(), as a connected pad reports it.
// Re-registered with the latest state on every change, so a reload still sees the pad.
function padInit(state) {
  if (window !== window.top) return;
  const make = (s) => ({
    id: 'Slogmire test pad (STANDARD GAMEPAD)',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: performance.now(),
    buttons: s.buttons.map((b) => {
      const value = typeof b === 'number' ? b : b ? 1 : 0;
      return { pressed: value > 0.5, touched: value > 0, value };
    }),
    axes: s.axes.slice(),
    vibrationActuator: null,
  });
  let pad = state && state.connected ? make(state) : null;
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: function getGamepads() { return [pad, null, null, null]; },
  });
  const fire = (type, gamepad) => {
    const e = new Event(type);
    Object.defineProperty(e, 'gamepad', { value: gamepad });
    window.dispatchEvent(e);
  };
  Object.defineProperty(window, '__slogPadSet', {
    configurable: true,
    value: (s) => {
      const was = pad;
      pad = s.connected ? make(s) : null;
      if (pad && !was) fire('gamepadconnected', pad);
      if (!pad && was) fire('gamepaddisconnected', { ...was, connected: false });
    },
  });
}

const ORIENTATIONS = { 0: 'portraitPrimary', 90: 'landscapePrimary', 180: 'portraitSecondary', 270: 'landscapeSecondary' };

function num(v, what, lo = -Infinity, hi = Infinity) {
  if (typeof v !== 'number' || !Number.isFinite(v) || v < lo || v > hi) {
    throw new DriveError(`${what} must be a number${Number.isFinite(lo) ? ` from ${lo} to ${hi}` : ''}, not ${JSON.stringify(v)}`);
  }
  return v;
}

function bool(v, what) {
  if (typeof v !== 'boolean') throw new DriveError(`${what} must be true or false, not ${JSON.stringify(v)}`);
  return v;
}

/** A browser with the game's page, ready for the driver's functions and requests. */
export class Session {
  static async launch({ port, width = 844, height = 390, profileDir, run = null, onCall = null, extraArgs = [] }) {
    const browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      pipe: true,
      userDataDir: profileDir,
      defaultViewport: null,
      args: [...chromiumArgs({ port, width, height }), ...extraArgs],
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
      protocolTimeout: 120_000,
    });
    try {
      const page = (await browser.pages())[0] || await browser.newPage();
      const s = new Session(browser, page, await page.createCDPSession(), width, height, onCall);
      await s.setup(run);
      return s;
    } catch (e) {
      await browser.close().catch(() => {});
      throw e;
    }
  }

  constructor(browser, page, cdp, width, height, onCall) {
    this.browser = browser;
    this.page = page;
    this.cdp = cdp;
    this.width = width;
    this.height = height;
    this.angle = width >= height ? 90 : 0;
    this.touches = new Map();
    this.hidden = false;
    this.padScript = null;
    this.onCall = onCall; // (kind, args) => value or Promise, for every call but drive
    this.driveQueue = Promise.resolve();
    this.stats = { traceCalls: 0, traceBytes: 0, drives: 0, driveMs: 0 };
  }

  async setup(run) {
    const { cdp } = this;
    await cdp.send('Runtime.enable');
    await cdp.send('Page.enable');
    cdp.on('Runtime.bindingCalled', (e) => { if (e.name === DRIVER_BINDING) this.called(e); });
    await cdp.send('Runtime.addBinding', { name: DRIVER_BINDING });
    await cdp.send('Page.addScriptToEvaluateOnNewDocument', {
      source: `(${pageInit})(${JSON.stringify(run)}, ${JSON.stringify(DRIVER_BINDING)});`,
    });
    await this.setPad({ connected: false, buttons: [], axes: [] });
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 10 });
    await this.applyMetrics();
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    this.windowId = windowId;
    // The window has the focus before the page loads, as a game just opened.
    await this.page.bringToFront();
  }

  async applyMetrics() {
    await this.cdp.send('Emulation.setDeviceMetricsOverride', {
      width: this.width,
      height: this.height,
      deviceScaleFactor: 1,
      mobile: false,
      screenWidth: this.width,
      screenHeight: this.height,
      screenOrientation: { type: ORIENTATIONS[this.angle], angle: this.angle },
    });
  }

  // Every call from the page, in the order the page made it.
  called(e) {
    let msg;
    try {
      msg = JSON.parse(e.payload);
    } catch {
      return; // not ours
    }
    const [kind, id, ...args] = msg;
    if (kind === 'trace') {
      this.stats.traceCalls++;
      this.stats.traceBytes += args[0].length;
      this.onCall?.('trace', args);
      return;
    }
    let result;
    if (kind === 'drive') {
      const t0 = performance.now();
      result = this.driveQueue = this.driveQueue.then(() => this.drive(args[0])).finally(() => {
        this.stats.drives++;
        this.stats.driveMs += performance.now() - t0;
      });
      this.driveQueue = this.driveQueue.catch(() => {});
    } else {
      // At once, as the trace is: a file or a message is out before anything the page sends next.
      try {
        result = Promise.resolve(this.onCall?.(kind, args));
      } catch (err) {
        result = Promise.reject(err);
      }
    }
    result.then((v) => this.settle(e.executionContextId, id, true, v ?? null),
                (err) => {
                  this.onCall?.('error', [err.message]);
                  this.settle(e.executionContextId, id, false, err.message);
                });
  }

  settle(contextId, id, ok, value) {
    this.cdp.send('Runtime.evaluate', {
      expression: `__slogSettle(${id}, ${ok}, ${JSON.stringify(value)})`,
      contextId,
    }).catch(() => {}); // the page went on (a reload): nobody waits
  }

  /** Runs in the page and returns the value; for the driver's own checks. */
  async eval(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  // Resolves once the page sees what it should and the events that go with it (resize,
  // orientation change: the browser sends them with the next frame) have run; after a second
  // regardless, as a hidden page gets no frames and no sensor events.
  waitInPage(fn, ...args) {
    return this.page.evaluate((src, args) => new Promise((resolve) => {
      const check = new Function('return (' + src + ')')();
      const end = performance.now() + 1000;
      const frame = () => {
        if (document.visibilityState !== 'visible') return resolve();
        const t = setTimeout(resolve, 200);
        requestAnimationFrame(() => setTimeout(() => { clearTimeout(t); resolve(); }, 0));
      };
      (function poll() {
        if (check(...args)) frame();
        else if (performance.now() > end) resolve();
        else setTimeout(poll, 2);
      })();
    }), fn.toString(), args);
  }

  async drive(json) {
    let r;
    try {
      r = JSON.parse(json);
    } catch (e) {
      throw new DriveError(`slogDrive: not JSON: ${json.slice(0, 200)}`);
    }
    if (!r || typeof r !== 'object' || typeof r.op !== 'string') throw new DriveError(`slogDrive: no op in ${json.slice(0, 200)}`);
    const op = this['op_' + r.op];
    if (!op) throw new DriveError(`slogDrive: unknown op ${JSON.stringify(r.op)}`);
    try {
      return await op.call(this, r);
    } catch (e) {
      if (e instanceof DriveError) throw new DriveError(`slogDrive ${r.op}: ${e.message}`);
      throw e;
    }
  }

  point(r) {
    return [num(r.x, 'x', -1e6, 1e6), num(r.y, 'y', -1e6, 1e6)];
  }

  async op_click(r) {
    const [x, y] = this.point(r);
    await this.page.mouse.click(x, y);
  }

  async op_mouse(r) {
    const [x, y] = this.point(r);
    if (!['down', 'up', 'move'].includes(r.type)) throw new DriveError(`type must be down, up or move, not ${JSON.stringify(r.type)}`);
    await this.page.mouse.move(x, y);
    if (r.type === 'down') await this.page.mouse.down();
    if (r.type === 'up') await this.page.mouse.up();
  }

  async op_key(r) {
    if (r.type !== 'down' && r.type !== 'up') throw new DriveError(`type must be down or up, not ${JSON.stringify(r.type)}`);
    if (typeof r.key !== 'string' || !r.key) throw new DriveError('key must be a key name');
    try {
      await (r.type === 'down' ? this.page.keyboard.down(r.key) : this.page.keyboard.up(r.key));
    } catch (e) {
      if (/Unknown key/.test(e.message)) throw new DriveError(`unknown key ${JSON.stringify(r.key)}`);
      throw e;
    }
  }

  // The whole set of fingers now down; the change goes out as the touch events a screen sends:
  // moves (every finger down), then lifts, then new fingers (every finger down).
  async op_touch(r) {
    if (!Array.isArray(r.touches)) throw new DriveError('touches must be a list of {id, x, y}');
    const next = new Map();
    for (const t of r.touches) {
      if (!t || !Number.isInteger(t.id) || t.id < 0) throw new DriveError(`each touch needs a whole id, not ${JSON.stringify(t)}`);
      if (next.has(t.id)) throw new DriveError(`finger ${t.id} twice`);
      next.set(t.id, this.point(t));
    }
    const points = (m) => [...m].map(([id, [x, y]]) => ({ id, x, y, radiusX: 1, radiusY: 1, force: 1 }));
    const send = (type, m) => this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points(m) });
    const now = new Map(this.touches);
    let moved = false;
    for (const [id, p] of next) {
      const was = now.get(id);
      if (was && (was[0] !== p[0] || was[1] !== p[1])) {
        now.set(id, p);
        moved = true;
      }
    }
    if (moved) await send('touchMove', now);
    // A touchEnd lists the fingers that lift (an empty list would lift them all).
    const lifted = new Map([...now].filter(([id]) => !next.has(id)));
    if (lifted.size) {
      await send('touchEnd', lifted);
      for (const id of lifted.keys()) now.delete(id);
    }
    let added = false;
    for (const [id, p] of next) {
      if (!now.has(id)) {
        now.set(id, p);
        added = true;
      }
    }
    if (added) await send('touchStart', now);
    this.touches = now;
  }

  async op_tilt(r) {
    const gamma = num(r.gamma ?? 0, 'gamma', -90, 90);
    const beta = num(r.beta ?? 0, 'beta', -180, 180);
    const alpha = num(r.alpha ?? 0, 'alpha', 0, 360);
    await this.cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha, beta, gamma });
    // The sensor's event comes on its own schedule: wait for the page to have it.
    await this.page.evaluate((a, b, g) => new Promise((resolve) => {
      // The sensor path turns an alpha of 0 into 360.
      const near = (x, y, turn) => x !== null && Math.abs(turn ? ((x - y + 540) % 360) - 180 : x - y) < 1e-3;
      const done = () => {
        window.removeEventListener('deviceorientation', on);
        clearTimeout(timer);
        resolve();
      };
      const on = (e) => { if (near(e.alpha, a, true) && near(e.beta, b) && near(e.gamma, g)) done(); };
      const timer = setTimeout(done, 1000);
      window.addEventListener('deviceorientation', on);
    }), alpha, beta, gamma);
  }

  async op_orientation(r) {
    let angle = num(r.angle, 'angle');
    angle = ((angle % 360) + 360) % 360;
    if (!(angle in ORIENTATIONS)) throw new DriveError(`angle must be 0, 90, 180 or 270 (-90), not ${r.angle}`);
    // Turning the phone turns the page's box too.
    const landscape = angle === 90 || angle === 270;
    if (landscape !== (this.width > this.height) && this.width !== this.height) [this.width, this.height] = [this.height, this.width];
    this.angle = angle;
    await this.applyMetrics();
    await this.waitInPage((a, w, h) => screen.orientation.angle === a && innerWidth === w && innerHeight === h, angle, this.width, this.height);
  }

  // Headless windows never take the keyboard focus from one another, so "another window has
  // it" is a focused frame outside the page: the window gets a real blur and no more keys,
  // and a click on the page takes the focus back, as on a desktop. The frame stays (1 px, out
  // of sight), as making one costs a frame's time.
  async op_focus(r) {
    const on = bool(r.on, 'on');
    await this.page.evaluate((on) => {
      if (on) {
        window.focus();
        return;
      }
      let f = document.getElementById('__slogFocusSink');
      if (!f) {
        f = document.createElement('iframe');
        f.id = '__slogFocusSink';
        f.tabIndex = -1;
        f.setAttribute('aria-hidden', 'true');
        f.style.cssText = 'position:fixed;left:-10px;top:-10px;width:1px;height:1px;border:0;opacity:0;pointer-events:none';
        document.documentElement.appendChild(f);
      }
      f.contentWindow.focus();
    }, on);
  }

  // A minimised window: the page is hidden (visibilitychange) and its animation frames stop.
  async op_visible(r) {
    const on = bool(r.on, 'on');
    await this.cdp.send('Browser.setWindowBounds', { windowId: this.windowId, bounds: { windowState: on ? 'normal' : 'minimized' } });
    this.hidden = !on;
    await this.waitInPage((v) => document.visibilityState === v, on ? 'visible' : 'hidden');
  }

  async op_size(r) {
    const w = num(r.w, 'w', 1, 10000);
    const h = num(r.h, 'h', 1, 10000);
    if (!Number.isInteger(w) || !Number.isInteger(h)) throw new DriveError('w and h must be whole pixels');
    this.width = w;
    this.height = h;
    const landscape = w > h;
    if (landscape !== (this.angle === 90 || this.angle === 270) && w !== h) this.angle = landscape ? 90 : 0;
    await this.applyMetrics();
    await this.waitInPage((w, h) => innerWidth === w && innerHeight === h, w, h);
  }

  async setPad(state) {
    if (this.padScript) await this.cdp.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: this.padScript });
    const { identifier } = await this.cdp.send('Page.addScriptToEvaluateOnNewDocument', {
      source: `(${padInit})(${JSON.stringify(state)});`,
    });
    this.padScript = identifier;
  }

  async op_pad(r) {
    const connected = r.connected === undefined ? true : bool(r.connected, 'connected');
    const buttons = r.buttons ?? [];
    const axes = r.axes ?? [];
    if (connected) {
      if (!Array.isArray(buttons) || buttons.length !== 17) throw new DriveError('buttons must list the 17 buttons of the standard mapping');
      buttons.forEach((b, i) => { if (typeof b !== 'boolean') num(b, `buttons[${i}]`, 0, 1); });
      if (!Array.isArray(axes) || axes.length !== 4) throw new DriveError('axes must list the 4 axes of the standard mapping');
      axes.forEach((a, i) => num(a, `axes[${i}]`, -1, 1));
    }
    const state = { connected, buttons, axes };
    await this.setPad(state);
    await this.page.evaluate((s) => window.__slogPadSet(s), state);
  }

  async op_network(r) {
    const on = bool(r.on, 'on');
    await this.page.setOfflineMode(!on);
    await this.waitInPage((v) => navigator.onLine === v, on);
  }

  async screenshot(file) {
    if (this.hidden) await this.op_visible({ on: true }); // a minimised window draws nothing
    await this.page.screenshot({ path: file, type: 'png' });
  }

  async close() {
    const proc = this.browser.process();
    await Promise.race([this.browser.close(), new Promise((r) => setTimeout(r, 5000))]).catch(() => {});
    if (proc && proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
  }
}

export function tempProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'slog-web-profile-'));
}
