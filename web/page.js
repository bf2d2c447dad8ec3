// The page around the game module: download progress, the first tap (full screen, sound,
// motion access, persistent storage), the screen wake lock, the back gesture, the network,
// links and sharing, the closing screens and the offline worker. The module reaches the page
// only through window.slogPage; the page reaches the module through its exported functions
// where it has them, else through the browser events SDL already hears. docs/web.md.
'use strict';

(function () {
  const runner = !!window.slogRun; // tools/web-run.sh drives this page
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const sizes = (window.slogBuild && window.slogBuild.sizes) || {};

  // ---- Screens and notices ------------------------------------------------------------------

  let noticeTimer = 0;
  function notice(text, link) {
    const box = $('notice');
    box.textContent = text;
    if (link) {
      box.append(' ');
      const a = document.createElement('a');
      a.href = link;
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = link;
      box.append(a);
    }
    box.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { box.hidden = true; }, link ? 8000 : 3500);
  }

  function showScreen(id) {
    for (const s of ['loading', 'thanks', 'message']) $(s).hidden = s !== id;
  }

  function showMessage(text, button) {
    $('message-text').textContent = text;
    $('retry').textContent = button || 'Try again';
    showScreen('message');
  }

  $('again').addEventListener('click', () => location.reload());
  $('retry').addEventListener('click', () => location.reload());

  // ---- Download progress --------------------------------------------------------------------

  const progress = { wasm: 0, data: 0, wasmTotal: sizes['slogmire.wasm'] || 0, dataTotal: sizes['slogmire.data'] || 0 };
  let ready = false;

  function drawProgress() {
    if (ready) return;
    const total = progress.wasmTotal + progress.dataTotal;
    const bar = document.querySelector('.bar');
    if (!total) {
      bar.classList.add('unknown');
      return;
    }
    const share = Math.min(1, (progress.wasm + progress.data) / total);
    bar.classList.remove('unknown');
    $('progress-fill').style.width = (share * 100).toFixed(1) + '%';
    bar.setAttribute('aria-valuenow', Math.round(share * 100));
    $('loading-text').textContent = share < 1 ? `Loading… ${Math.floor(share * 100)}%` : 'Starting…';
  }

  function failed(what, err) {
    console.error(what, err);
    const offline = navigator.onLine === false;
    showMessage(offline ? 'Slogmire could not be downloaded: this device is offline. Connect once to install it; ' +
                          'after that it plays offline.'
                        : `Slogmire could not start: ${what}.`);
    // The driver counts an uncaught error as a crash (exit 3).
    if (runner) setTimeout(() => { throw err instanceof Error ? err : new Error(String(err)); });
  }

  // Streams the module's code with a byte count, compiling as it arrives.
  function instantiateWasm(imports, receive) {
    const url = locateFile('slogmire.wasm');
    fetch(url, { credentials: 'same-origin' }).then((resp) => {
      if (!resp.ok) throw new Error(`slogmire.wasm: HTTP ${resp.status}`);
      if (!progress.wasmTotal) progress.wasmTotal = Number(resp.headers.get('Content-Length')) || 0;
      let counted = resp;
      if (resp.body && typeof ReadableStream === 'function') {
        const reader = resp.body.getReader();
        counted = new Response(new ReadableStream({
          async pull(ctl) {
            const { done, value } = await reader.read();
            if (done) {
              ctl.close();
              return;
            }
            progress.wasm += value.byteLength;
            drawProgress();
            ctl.enqueue(value);
          },
          cancel(reason) { return reader.cancel(reason); },
        }), { headers: { 'Content-Type': 'application/wasm' } });
      }
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(counted, imports);
      return counted.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
    }).then((result) => {
      progress.wasm = progress.wasmTotal;
      drawProgress();
      receive(result.instance, result.module);
    }, (err) => failed('its code did not load', err));
    return {}; // instantiated later
  }

  function locateFile(name) { return name; } // beside the page

  // ---- The module ---------------------------------------------------------------------------

  const Module = window.Module = {
    canvas,
    locateFile,
    instantiateWasm,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // The data package reports "Downloading data... (loaded/total)".
    setStatus(text) {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) {
        progress.data = Number(m[1]);
        progress.dataTotal = Number(m[2]) || progress.dataTotal;
        drawProgress();
      }
    },
    monitorRunDependencies(left) {
      if (left === 0) {
        progress.data = progress.dataTotal;
        drawProgress();
      }
    },
    onAbort(what) {
      if (!runner) showMessage('Slogmire stopped on an error. Reload to play on: your progress is saved.', 'Reload');
      console.error('module aborted:', what);
    },
  };
  // A trap in the game's code (not through abort) ends the game as well.
  window.addEventListener('error', (e) => {
    if (!runner && e.error instanceof WebAssembly.RuntimeError) {
      showMessage('Slogmire stopped on an error. Reload to play on: your progress is saved.', 'Reload');
    }
  });

  function exported(name) {
    const f = Module['_' + name];
    return typeof f === 'function' ? f : null;
  }

  // ---- What the module asks of the page -----------------------------------------------------

  let wantAwake = false;
  let wakeLock = null;
  let wakeBusy = false;
  async function applyWakeLock() {
    if (wakeBusy) return;
    wakeBusy = true;
    try {
      if (wantAwake && !wakeLock && document.visibilityState === 'visible' && navigator.wakeLock) {
        const lock = await navigator.wakeLock.request('screen');
        lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
        wakeLock = lock;
      }
      if (!wantAwake && wakeLock) {
        const lock = wakeLock;
        wakeLock = null;
        await lock.release();
      }
    } catch (e) {
      // Refused (hidden page, power saving, no permission): the screen may sleep.
    } finally {
      wakeBusy = false;
    }
    // The wish may have changed while the request ran.
    if ((wantAwake && !wakeLock && document.visibilityState === 'visible' && navigator.wakeLock) || (!wantAwake && wakeLock)) {
      applyWakeLock();
    }
  }
  // The browser drops the lock whenever the page is hidden; take it again on return.
  document.addEventListener('visibilitychange', applyWakeLock);

  function copyText(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(text).then(() => true, () => copyByCommand(text));
    }
    return Promise.resolve(copyByCommand(text));
  }
  function copyByCommand(text) {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.cssText = 'position:fixed;left:-1000px;top:0;opacity:0';
    document.body.append(area);
    area.select();
    let ok = false;
    try { ok = document.execCommand('copy'); } catch (e) { ok = false; }
    area.remove();
    canvas.focus({ preventScroll: true });
    return ok;
  }

  window.slogPage = {
    openLink(url) {
      let u;
      try { u = new URL(String(url), location.href); } catch (e) { return false; }
      if (u.protocol !== 'http:' && u.protocol !== 'https:') return false;
      const w = window.open(u.href, '_blank');
      if (w) {
        try { w.opener = null; } catch (e) { /* another origin already */ }
        return true;
      }
      notice('The browser blocked the new tab. Open it here:', u.href);
      return false;
    },

    // Resolves to "shared", "cancelled", "copied" or "failed".
    async share(subject, text) {
      const data = { title: String(subject || ''), text: String(text || '') };
      if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        try {
          await navigator.share(data);
          return 'shared';
        } catch (e) {
          if (e && e.name === 'AbortError') return 'cancelled';
          // No share target or not allowed now: copying still gets the text out.
        }
      }
      if (await copyText(data.text)) {
        notice('Copied to the clipboard: paste it wherever you like to share it.');
        return 'copied';
      }
      notice('This browser could neither share nor copy the text.');
      return 'failed';
    },

    quit() {
      wantAwake = false;
      applyWakeLock();
      if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
      showScreen('thanks');
    },

    message(text) {
      showMessage(String(text));
    },

    keepAwake(on) {
      wantAwake = !!on;
      applyWakeLock();
    },

    ready() {
      if (ready) return;
      ready = true;
      $('loading').hidden = true;
      registerWorker();
    },
  };

  // ---- The first tap, and every tap until sound plays ---------------------------------------

  // Contexts made by the module (SDL's audio, or any other) start suspended on most phones
  // until a tap resumes them. Once one has played, a suspension is the game's own and stays;
  // one the system interrupted (a call) plays again on the next tap.
  const audioContexts = new Set();
  const played = new WeakSet();
  function track(ctx) {
    if (audioContexts.has(ctx)) return;
    audioContexts.add(ctx);
    const note = () => { if (ctx.state === 'running') played.add(ctx); };
    note();
    ctx.addEventListener('statechange', note);
  }
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Base = window[name];
    if (typeof Base !== 'function') continue;
    window[name] = class extends Base {
      constructor(...args) {
        super(...args);
        track(this);
      }
    };
  }
  function resumeAudio() {
    const sdl = Module.SDL2 && Module.SDL2.audioContext;
    if (sdl) track(sdl);
    for (const ctx of audioContexts) {
      if (ctx.state === 'interrupted' || (ctx.state === 'suspended' && !played.has(ctx))) ctx.resume().catch(() => {});
    }
  }

  const installed = () => matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches ||
                          navigator.standalone === true;
  let firstTap = true;
  let firstGesture = true;

  function onGesture(e) {
    resumeAudio();
    armBack();
    if (firstGesture) {
      firstGesture = false;
      if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persisted().then((done) => done || navigator.storage.persist()).catch(() => {});
      }
      askMotion();
    }
    const touch = e.type === 'touchend' || e.pointerType === 'touch';
    if (touch && firstTap) {
      firstTap = false;
      goFullScreen();
    }
  }
  for (const type of ['pointerup', 'touchend', 'keydown', 'click']) {
    window.addEventListener(type, onGesture, { capture: true, passive: true });
  }

  function goFullScreen() {
    // The driver keeps the page at the size it was told; an installed app fills the screen.
    if (runner || installed() || document.fullscreenElement) return;
    const el = document.documentElement;
    const request = el.requestFullscreen || el.webkitRequestFullscreen;
    if (!request) return; // a phone without element full screen
    try {
      const p = request.call(el, { navigationUI: 'hide' });
      if (p && p.then) {
        p.then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
         .catch(() => {});
      }
    } catch (e) {
      // Not allowed here: the page stays as it is.
    }
  }

  // Browsers that ask before giving orientation events ask on the first tap; refused, the
  // game steers by touch and says why.
  function askMotion() {
    const D = window.DeviceOrientationEvent;
    if (!D || typeof D.requestPermission !== 'function') return;
    D.requestPermission().then((answer) => { if (answer !== 'granted') motionRefused(); }, motionRefused);
  }
  function motionRefused() {
    notice('Motion access was refused: tilt steering is off, steer with the on-screen controls.');
    const f = exported('slog_tilt_refused');
    if (f) f();
  }

  // ---- The back gesture, Backspace, the network ---------------------------------------------

  // One history entry of our own: the phone's back gesture pops it and the game takes its back
  // action; it is put back at once (a later tap makes it count again where the browser skips
  // entries added without one).
  let backArmed = false;
  function armBack() {
    if (backArmed) return;
    backArmed = true;
    history.pushState({ slogBack: true }, '');
  }
  window.addEventListener('popstate', () => {
    if (!backArmed) return;
    backArmed = false;
    back();
    armBack();
  });

  function back() {
    const f = exported('slog_back');
    if (f) {
      f();
      return;
    }
    // No export: an Escape press, which the game takes as its back action.
    for (const type of ['keydown', 'keyup']) {
      const ev = new KeyboardEvent(type, { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true });
      for (const prop of ['keyCode', 'which']) Object.defineProperty(ev, prop, { get: () => 27 });
      canvas.dispatchEvent(ev);
    }
  }

  window.addEventListener('keydown', (e) => {
    if (e.key === 'Backspace' && !e.repeat && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault(); // some browsers go back a page
      back();
    }
  }, true);

  function networkChanged() {
    const f = exported('slog_network');
    if (f) f(navigator.onLine ? 1 : 0);
  }
  window.addEventListener('online', networkChanged);
  window.addEventListener('offline', networkChanged);

  // ---- No scrolling, zooming or selecting under a finger ------------------------------------

  const interactive = (t) => t instanceof Element && t.closest('button, a, input, textarea, select');
  const block = (e) => { if (!interactive(e.target)) e.preventDefault(); };
  document.addEventListener('touchmove', block, { passive: false });
  // Also keeps the browser from adding mouse events and a click after each tap, which the game
  // would take as a second press.
  document.addEventListener('touchstart', block, { passive: false });
  for (const type of ['gesturestart', 'gesturechange', 'gestureend', 'dblclick', 'contextmenu', 'selectstart', 'dragstart']) {
    document.addEventListener(type, block, { passive: false });
  }
  // A trackpad's pinch arrives as a wheel event with ctrl held.
  document.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, { passive: false });

  // ---- The offline worker -------------------------------------------------------------------

  const canWork = 'serviceWorker' in navigator && window.isSecureContext;
  const hadController = canWork && !!navigator.serviceWorker.controller;
  let workerRegistered = false;

  function registerWorker() {
    if (!canWork || workerRegistered) return;
    workerRegistered = true;
    // After the game is up, so its own download goes first. A page the worker already serves
    // asks for a newer build now, so that one is ready by the next start.
    navigator.serviceWorker.register('sw.js')
      .then((reg) => hadController && reg.update())
      .catch((e) => console.warn('offline worker:', e));
  }

  if (canWork) {
    // A new build takes over as soon as it is cached. A page still loading reloads, so it never
    // mixes two builds' files; one already playing keeps what it loaded until the next start.
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadController && !ready) location.reload();
    });
  }

  // In a run, the script must meet the newest build, so the check comes before the game.
  // Resolves to true when a new build is taking over (and the page reloads).
  async function newestBuildFirst() {
    const reg = await navigator.serviceWorker.getRegistration();
    if (!reg || !navigator.serviceWorker.controller) return false;
    try {
      await reg.update();
    } catch (e) {
      return false; // server gone: play what is cached
    }
    const next = reg.installing || reg.waiting;
    if (!next) return false;
    await new Promise((resolve) => {
      const settled = () => next.state === 'activated' || next.state === 'redundant';
      if (settled()) return resolve();
      next.addEventListener('statechange', () => { if (settled()) resolve(); });
    });
    return next.state === 'activated';
  }

  function loadModule() {
    drawProgress();
    const s = document.createElement('script');
    s.src = locateFile('slogmire.js');
    s.async = true;
    s.onerror = () => failed('slogmire.js did not load', new Error('slogmire.js did not load'));
    document.body.append(s);
  }

  if (canWork && runner) {
    // Should the reload not come, the build that is cached plays.
    newestBuildFirst().then((switching) => (switching ? setTimeout(loadModule, 3000) : loadModule()), loadModule);
  } else {
    loadModule();
  }
})();
