// The module's side of the page: runner mode (window.slogRun set by the driver), the trace
// and standard error sent to the driver in order, and what the browser reports that SDL does
// not hear (device orientation, the back gesture, network reachability). The C++ host reaches
// all of it as Module.slog (see page.cpp).
var slog = Module['slog'] = (function () {
  var S = {};
  var win = typeof window === 'object' ? window : null;
  S.run = (win && win['slogRun']) || null;

  // Trace lines are held until a slice of frames ends or another call to the driver goes out,
  // so the driver hears everything in the order the game wrote it.
  var pending = [];
  // A person's page writes the trace only when its address asks (`?trace`): to the page's own
  // slogTrace where it has one, else to the console, a batch a frame.
  S.playTrace = !S.run && !!(win && win.location && /[?&]trace(=|&|$)/.test(win.location.search));
  S.flush = function () {
    if (!pending.length) return;
    var text = pending.join('');
    pending = [];
    if (win && win['slogTrace']) win['slogTrace'](text);
    else if (S.playTrace) console.log(text.replace(/\n$/, ''));
  };
  // Game frames played in a person's page: a hidden page plays none.
  S.frames = 0;
  // One decoder for the whole trace: a long line may reach the device in pieces that split a
  // character.
  var decoder = new TextDecoder();
  S.traceBytes = function (bytes) { pending.push(decoder.decode(bytes, { stream: true })); };
  // A driver call by name, after the trace so far; undefined when the driver does not have it.
  S.driver = function (name) {
    S.flush();
    var f = win && win[name];
    if (typeof f !== 'function') return undefined;
    return f.apply(win, Array.prototype.slice.call(arguments, 1));
  };
  // A call of the page's (window.slogPage): what it returned, or S.NONE when the page has no
  // such entry.
  S.NONE = {};
  S.page = function (name) {
    var p = win && win['slogPage'];
    var f = p && p[name];
    if (typeof f !== 'function') return S.NONE;
    return f.apply(p, Array.prototype.slice.call(arguments, 1));
  };

  // In runner mode standard error is the runner's: each line goes to the driver as well.
  if (S.run) {
    var pageErr = Module['printErr'];
    Module['printErr'] = function (text) {
      S.driver('slogStderr', text + '\n');
      (pageErr || console.warn)(text);
    };
  }

  // The device's orientation as the sensor last reported it, and the screen's angle.
  S.orientation = null;
  S.orientationSeq = 0;
  S.screenAngle = function () {
    var o = win && win.screen && win.screen.orientation;
    if (o && typeof o.angle === 'number') return o.angle;
    return (win && typeof win.orientation === 'number') ? win.orientation : 0;
  };
  // Browsers that ask before they report orientation (the page asks on the first tap):
  // 'free' where nothing needs asking, 'denied' once the player refused.
  S.tiltPermission = 'free';
  S.online = win && win.navigator ? win.navigator.onLine !== false : true;
  S.back = 0;  // back gestures not yet taken by the game (the page's slog_back)
  if (win) {
    win.addEventListener('deviceorientation', function (e) {
      if (e.beta == null && e.gamma == null) return;  // a device without the sensor
      S.orientation = { alpha: e.alpha || 0, beta: e.beta || 0, gamma: e.gamma || 0 };
      S.orientationSeq++;
    });
    win.addEventListener('online', function () { S.online = true; });
    win.addEventListener('offline', function () { S.online = false; });
  }

  Module['preRun'] = [].concat(Module['preRun'] || [], [function () {
    // The trace is written to this device (a file for the runner), and reaches the driver.
    var dev = FS.makedev(64, 0);
    FS.registerDevice(dev, {
      open: function () {},
      close: function () {},
      write: function (stream, buffer, offset, length) {
        S.traceBytes(buffer.slice(offset, offset + length));
        return length;
      }
    });
    FS.mkdev('/dev/slogtrace', dev);
  }]);
  return S;
})();
