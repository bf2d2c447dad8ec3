/*
 * Connects the C++ host to the browser page. Small JavaScript bodies work on the shared object
 * Module['slog'], which must exist before they are called, and the C++ functions below wrap them.
 * The asynchronous bodies suspend their C++ caller until a promise settles, which lets the browser
 * handle events in between. Page events come in through the exported functions at the end, which
 * just record them in the shared object for the game to poll.
 */
#include "host/web/page.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/store/store.h"

namespace slog::web {

namespace {

// The JavaScript side allocates with _malloc, so these strings must go back through free, not
// delete.
struct Freed {
    void operator()(char* p) const { std::free(p); }
};
using JsString = std::unique_ptr<char, Freed>;

// Takes ownership before copying, so the buffer is freed even if building the string throws. Null
// becomes an empty string.
std::string take(char* p) {
    JsString owned(p);
    return p ? std::string(p) : std::string();
}

// clang-format off
EM_JS(char*, js_string_copy, (const char* which), {
    var S = Module['slog'];
    var r = S.run || {};
    var key = UTF8ToString(which);
    var s = key === 'name' ? r['name'] : key === 'script' ? r['script'] : r['assets'];
    if (typeof s !== 'string') return 0;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

EM_JS(int, js_runner_mode, (), { return Module['slog'].run ? 1 : 0; });
EM_JS(int, js_play_trace, (), { return Module['slog'].playTrace ? 1 : 0; });
EM_JS(void, js_count_frame, (), { Module['slog'].frames++; });
EM_JS(int, js_has_driver, (), {
    return typeof window === 'object' && typeof window['slogDrive'] === 'function' ? 1 : 0;
});

// The driver's promise, then a turn of the event loop, so the events it caused have run.
EM_ASYNC_JS(int, js_drive, (const char* request), {
    var S = Module['slog'];
    var text = UTF8ToString(request);
    var ok = 1;
    try {
        // An undefined result returns 0 at once, without the extra turn of the event loop. A
        // thrown error or a rejected promise is logged and also gives 0, but after that turn.
        var r = S.driver('slogDrive', text);
        if (r === undefined) return 0;
        await r;
    } catch (e) {
        err('slogDrive ' + text + ': ' + e);
        ok = 0;
    }
    await new Promise(function(done) { setTimeout(done, 0); });
    return ok;
});

// Each byte becomes one argument of fromCharCode, and engines limit how many a call may take,
// hence slices of 0x8000. For example, 70000 bytes go as 32768, 32768 and 4464. The joined string
// has one character per byte, as btoa requires.
EM_JS(void, js_send_file, (const char* path, const char* bytes, int size), {
    var data = HEAPU8.subarray(bytes, bytes + size);
    var bin = String();
    for (var i = 0; i < data.length; i += 0x8000)
        bin += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    Module['slog'].driver('slogFile', UTF8ToString(path), btoa(bin));
});

// Flushes first, so that pending output goes ahead of the exit code.
EM_JS(void, js_exit_run, (int code), {
    var S = Module['slog'];
    S.flush();
    S.driver('slogExit', code);
});

// A message port turn: unlike a timer it is never clamped to 4 ms.
EM_ASYNC_JS(void, js_yield, (), {
    Module['slog'].flush();
    await new Promise(function(done) {
        var c = new MessageChannel();
        c.port1.onmessage = function() { done(); };
        c.port2.postMessage(0);
    });
});

EM_JS(double, js_now_ms, (), { return performance.now(); });

EM_JS(void, js_save_continuation, (const char* json), {
    sessionStorage.setItem('slog.run', UTF8ToString(json));
});

EM_JS(char*, js_take_continuation, (), {
    var s = null;
    try {
        // Reading also removes the entry, so a continuation is used once and a later reload by
        // hand does not resume it. If storage cannot be read, the result is the same as having
        // none.
        s = sessionStorage.getItem('slog.run');
        sessionStorage.removeItem('slog.run');
    } catch (e) {}
    if (s === null) return 0;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

// Never resumes: the page goes away.
EM_ASYNC_JS(void, js_reload, (), {
    Module['slog'].flush();
    location.reload();
    await new Promise(function() {});
});

// The page gets the first say; a new tab is opened only when it answers S.NONE. With noopener the
// opened page gets no handle on this one.
EM_JS(void, js_open_link, (const char* url), {
    var S = Module['slog'];
    var u = UTF8ToString(url);
    if (S.page('openLink', u) === S.NONE && typeof window === 'object')
        window.open(u, '_blank', 'noopener');
});

EM_ASYNC_JS(void, js_share, (const char* subject, const char* text), {
    var S = Module['slog'];
    var s = UTF8ToString(subject), t = UTF8ToString(text);
    try {
        var r = S.page('share', s, t);
        // The fallback copies the text to the clipboard, without the subject, or does nothing
        // where there is no clipboard.
        if (r === S.NONE) r = navigator.clipboard ? navigator.clipboard.writeText(t) : null;
        if (r) await r;
    } catch (e) {
        // A failed or cancelled share ends here in the log, so the C++ caller resumes normally and
        // is not told.
        err('share: ' + e);
    }
});

// A null text reaches the page as undefined. Only "message" has a fallback, an alert; other names
// that the page answers with S.NONE do nothing.
EM_JS(void, js_page_call, (const char* name, const char* text), {
    var S = Module['slog'];
    var n = UTF8ToString(name);
    var t = text ? UTF8ToString(text) : undefined;
    if (S.page(n, t) === S.NONE && n === 'message') alert(t);
});

EM_JS(void, js_keep_awake, (int on), { Module['slog'].page('keepAwake', !!on); });

// The next animation frame, or a change of the page's visibility (frames stop while hidden).
EM_ASYNC_JS(void, js_next_frame, (), {
    Module['slog'].flush();
    await new Promise(function(done) {
        // Whichever event comes first resumes the game. The frame request is not cancelled, so it
        // may still fire after a visibility change, and the flag makes that late call do nothing.
        var settled = false;
        var finish = function() {
            if (settled) return;
            settled = true;
            document.removeEventListener('visibilitychange', finish);
            done();
        };
        requestAnimationFrame(finish);
        document.addEventListener('visibilitychange', finish);
    });
});

EM_ASYNC_JS(void, js_wait_shown, (), {
    Module['slog'].flush();
    await new Promise(function(done) {
        if (!document.hidden) return done();
        // Also wakes after about a second while still hidden, so returning does not prove that the
        // page is shown; a caller that needs that has to check again.
        var timer = setTimeout(finish, 1000);
        function finish() {
            clearTimeout(timer);
            document.removeEventListener('visibilitychange', finish);
            done();
        }
        document.addEventListener('visibilitychange', finish);
    });
});

// Hands out each reading once by comparing sequence numbers; without a new one it returns 0 and
// leaves the outputs alone. The pointers are byte addresses and HEAPF64 is indexed in doubles of 8
// bytes, so address 4096 is element 512.
EM_JS(int, js_take_orientation, (double* beta, double* gamma), {
    var S = Module['slog'];
    if (!S.orientation || S.orientationSeq === S.orientationTaken) return 0;
    S.orientationTaken = S.orientationSeq;
    HEAPF64[beta >> 3] = S.orientation.beta;
    HEAPF64[gamma >> 3] = S.orientation.gamma;
    return 1;
});

EM_JS(int, js_screen_angle, (), { return Module['slog'].screenAngle(); });

EM_JS(char*, js_tilt_permission, (), {
    var s = Module['slog'].tiltPermission;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

// Reads and clears in one go. No page event can run between the two statements, so no press is
// lost or counted twice.
EM_JS(int, js_take_back, (), {
    var S = Module['slog'];
    var n = S.back;
    S.back = 0;
    return n;
});

EM_JS(int, js_online, (), { return Module['slog'].online ? 1 : 0; });

// The lock is held by a request whose callback never settles, until the page goes. A reload
// (or a relaunch) may start before the page it replaces has let go: then it waits a little.
EM_ASYNC_JS(int, js_lock_store, (), {
    if (typeof navigator !== 'object' || !navigator.locks) return 1;  // nothing to share with
    var name = 'slogmire-store';
    var take = function(options) {
        // Two promises are at work: the outer one reports whether the lock was granted, while the
        // inner one, returned to the lock manager, never settles and so keeps the lock held.
        return new Promise(function(done) {
            navigator.locks.request(name, options, function(lock) {
                done(!!lock);
                return lock ? new Promise(function() {}) : undefined;
            }).catch(function() { done(false); });
        });
    };
    if (await take({ifAvailable: true})) return 1;
    var nav = performance.getEntriesByType && performance.getEntriesByType('navigation')[0];
    var again = (nav && nav.type === 'reload') || sessionStorage.getItem('slog.run') !== null;
    if (!again || typeof AbortController !== 'function') return 0;
    var stop = new AbortController();
    setTimeout(function() { stop.abort(); }, 3000);
    return (await take({signal: stop.signal})) ? 1 : 0;
});

// Returns null on success, otherwise an allocated message that the caller must free.
EM_ASYNC_JS(char*, js_mount_saves, (const char* dir), {
    var d = UTF8ToString(dir);
    var problem = null;
    try {
        FS.mkdirTree(d);
        FS.mount(IDBFS, {}, d);
        // A write is durable only once the browser has it on disk, as SQLite's FULL sync is on
        // the desktop: ask IndexedDB for strict durability on every write transaction.
        var getDB = IDBFS.getDB;
        IDBFS.getDB = function(name, callback) {
            getDB(name, function(e, db) {
                // The same database object can be handed out again for later syncs; the mark keeps
                // its transaction method from being wrapped twice.
                if (db && !db.slogStrict) {
                    var open = db.transaction.bind(db);
                    db.transaction = function(stores, mode, options) {
                        if (mode === 'readwrite')
                            options = Object.assign({durability: 'strict'}, options || {});
                        return open(stores, mode, options);
                    };
                    db.slogStrict = true;
                }
                callback(e, db);
            });
        };
        // Passing true copies from IndexedDB into the in-memory file system. It has to finish
        // before a save is opened, or the game would see an empty folder.
        await new Promise(function(done, fail) {
            FS.syncfs(true, function(e) { e ? fail(e) : done(); });
        });
    } catch (e) {
        problem = String(e && e.message || e);
    }
    if (problem === null) return 0;
    var n = lengthBytesUTF8(problem) + 1;
    var p = _malloc(n);
    stringToUTF8(problem, p, n);
    return p;
});

// IndexedDB's copy is by modification time, to the millisecond: two writes within one would
// look unchanged, so each sync stamps the file later than the one before.
EM_ASYNC_JS(char*, js_persist, (const char* file), {
    var S = Module['slog'];
    var f = UTF8ToString(file);
    var problem = null;
    try {
        if (FS.analyzePath(f).exists) {
            // If the last stamp was 5000 and the clock still says 5000, the file gets 5001. The
            // stamp also keeps rising when the clock is set back.
            var t = Math.max(Date.now(), (S.lastStamp || 0) + 1);
            FS.utime(f, t, t);
            S.lastStamp = t;
        }
        // Passing false copies the other way, from memory to IndexedDB. It runs even when the file
        // does not exist, so a deletion is carried over too.
        await new Promise(function(done, fail) {
            FS.syncfs(false, function(e) { e ? fail(e) : done(); });
        });
    } catch (e) {
        problem = String(e && (e.message || e.name) || e);
    }
    if (problem === null) return 0;
    var n = lengthBytesUTF8(problem) + 1;
    var p = _malloc(n);
    stringToUTF8(problem, p, n);
    return p;
});
// clang-format on

double g_last_yield = 0;

}  // namespace

bool runner_mode() {
    return js_runner_mode() != 0;
}
std::string run_name() {
    return take(js_string_copy("name"));
}
std::string run_script() {
    return take(js_string_copy("script"));
}
std::string run_assets() {
    return take(js_string_copy("assets"));
}

bool has_driver() {
    return js_has_driver() != 0;
}

// Driving already gives the browser a turn, so the slice that yield_slice measures starts again
// from here.
bool drive(const std::string& request) {
    bool ok = js_drive(request.c_str()) != 0;
    g_last_yield = js_now_ms();
    return ok;
}

// The length travels separately, so the bytes may contain zeros and need no terminator.
void send_file(const std::string& path, std::string_view bytes) {
    js_send_file(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void exit_run(int code) {
    js_exit_run(code);
}

// Cheap enough to call often: it yields only once 10 ms have passed since the last yield. With
// that at 100 ms, a call at 107 returns at once and one at 112 yields. The time is read again
// afterwards, so what the browser used is not charged to the next slice.
void yield_slice() {
    double now = js_now_ms();
    if (now - g_last_yield < 10) return;
    js_yield();
    g_last_yield = js_now_ms();
}

void yield_now() {
    js_yield();
    g_last_yield = js_now_ms();
}

void save_continuation(const std::string& json) {
    js_save_continuation(json.c_str());
}
// Null is tested before take, which would turn it into an empty string and hide the difference
// between no continuation and an empty one.
std::optional<std::string> take_continuation() {
    char* p = js_take_continuation();
    if (!p) return std::nullopt;
    return take(p);
}
void reload() {
    js_reload();
    std::abort();  // not reached: the page is gone
}

void open_link(const std::string& url) {
    js_open_link(url.c_str());
}
void share(const std::string& subject, const std::string& text) {
    js_share(subject.c_str(), text.c_str());
}
void quit() {
    js_page_call("quit", nullptr);
}
void message(const std::string& text) {
    js_page_call("message", text.c_str());
}
void keep_awake(bool on) {
    js_keep_awake(on ? 1 : 0);
}
void ready() {
    js_page_call("ready", nullptr);
}

bool play_trace() {
    return js_play_trace() != 0;
}
void count_frame() {
    js_count_frame();
}

void next_animation_frame() {
    js_next_frame();
}
void wait_until_shown() {
    js_wait_shown();
}
double now_ms() {
    return js_now_ms();
}

// The screen angle is read together with a fresh reading, so the two belong to about the same
// moment.
std::optional<Orientation> take_orientation() {
    Orientation o;
    if (!js_take_orientation(&o.beta, &o.gamma)) return std::nullopt;
    o.screen_angle = js_screen_angle();
    return o;
}
int screen_angle() {
    return js_screen_angle();
}
std::string tilt_permission() {
    return take(js_tilt_permission());
}
int take_back_gestures() {
    return js_take_back();
}
bool online() {
    return js_online() != 0;
}

// Call this before take_continuation: the saved entry is one of the signs of a relaunch that make
// the lock wait up to 3 seconds for the old page instead of giving up at once.
bool lock_store() {
    return js_lock_store() != 0;
}

// Must come before any save file is opened under dir, as this is what fills the folder from the
// browser's storage.
void mount_saves(const std::string& dir) {
    if (char* p = js_mount_saves(dir.c_str()))
        throw std::runtime_error("the browser's storage (IndexedDB) cannot be used: " + take(p));
}

// Returns only when the sync has finished, so a caller can treat a normal return as the write
// being kept. Failure is a StoreError, unlike the plain runtime_error of mount_saves.
void persist(const std::string& file) {
    if (char* p = js_persist(file.c_str()))
        throw StoreError("the browser did not keep the write (IndexedDB): " + take(p));
}

}  // namespace slog::web

// What the page tells the module (Module._slog_back() and the like).
extern "C" {

// The page's history entry was popped (the phone's back gesture): the game's back action.
EMSCRIPTEN_KEEPALIVE void slog_back() {
    // Only counts the press. take_back_gestures collects it later, so the handler does not run
    // game code while the game is suspended in a wait.
    EM_ASM({ Module['slog'].back++; });
}

// The browser's network reachability (its online and offline events).
EMSCRIPTEN_KEEPALIVE void slog_network(int on) {
    EM_ASM({ Module['slog'].online = !!$0; }, on);
}

// The player refused the orientation sensor when the page asked.
EMSCRIPTEN_KEEPALIVE void slog_tilt_refused() {
    EM_ASM({ Module['slog'].tiltPermission = 'denied'; });
}
}
