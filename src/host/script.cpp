/*
 * Turns the text of a script into a list of typed commands. parse_script() cuts it into lines,
 * drops blanks and comments, and gives each remaining line to parse_command(), which picks the
 * operation by the first word and reads the arguments through a LineParser; what `expect` and
 * `wait-until` check goes on to parse_condition(). The Lexer underneath only moves forward, so
 * arguments must be read in the order they are written. An error is thrown as a ScriptError with
 * its line number, so the first wrong line ends the parse and no partial script comes back.
 */
#include "host/script.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/engine/numbers.h"

namespace slog {
namespace {

// No '\n' here, since parse_script() has already split at it. '\r' counts as a blank, so lines
// ending in CR LF lose the CR when trimmed.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A `#` at the start of a word begins a comment.
std::string_view strip_comment(std::string_view s) {
    // `wait 2 # pause` becomes `wait 2`, while the `#` in `press a#b` is part of the word and
    // stays.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || is_space(s[i - 1]))) return trim(s.substr(0, i));
    return trim(s);
}

// Words separated by blanks; a word in double quotes may hold blanks ("Main Camera").
class Lexer {
  public:
    Lexer(std::string_view s, int line) : s_(s), line_(line) {}

    // Gives nullopt at the end of the line but an empty string for `""`. LineParser::word()
    // refuses both as missing.
    std::optional<std::string> next() {
        skip();
        if (pos_ >= s_.size()) return std::nullopt;
        if (s_[pos_] == '"') {
            // There is no escape character: the next double quote closes the word, so a quoted
            // word cannot contain one.
            auto close = s_.find('"', pos_ + 1);
            if (close == std::string_view::npos) throw ScriptError(line_, "unclosed quote");
            std::string word(s_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            // Refuses `"Main"Camera`, which would otherwise silently become two words.
            if (pos_ < s_.size() && !is_space(s_[pos_]))
                throw ScriptError(line_, "a quoted word must end at a blank");
            return word;
        }
        std::size_t start = pos_;
        while (pos_ < s_.size() && !is_space(s_[pos_])) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }
    // The rest of the line as written.
    std::string_view rest() {
        skip();
        // Moves past leading blanks only, not past the text it returns. Callers can therefore use
        // it to ask whether an optional argument follows, but end() would still find that text and
        // report it.
        return trim(s_.substr(pos_));
    }
    bool done() {
        skip();
        return pos_ >= s_.size();
    }

  private:
    void skip() {
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    }
    // A view, not a copy: the text given to parse_script() must stay alive while its lines are
    // parsed.
    std::string_view s_;
    std::size_t pos_ = 0;
    int line_;
};

// Reads typed arguments from one line. `what` is the name an argument gets in error messages and
// has no effect on the parsing.
class LineParser {
  public:
    LineParser(std::string_view text, int line) : lx_(text, line), line_(line) {}

    // Being noreturn lets choice() end without a return value and lets word() dereference its
    // optional after the check.
    [[noreturn]] void fail(const std::string& what) const { throw ScriptError(line_, what); }

    std::string word(const char* what) {
        auto w = lx_.next();
        if (!w || w->empty()) fail(std::string("missing ") + what);
        return *w;
    }
    void end() {
        // Surplus arguments are errors: `wait 2 3` fails with "unexpected '3'".
        if (!lx_.done()) fail("unexpected '" + std::string(lx_.rest()) + "'");
    }
    std::string_view rest() { return lx_.rest(); }
    // The rest of the line as one name; quotes around it are dropped.
    std::string name(const char* what) {
        std::string_view r = lx_.rest();
        // The size check keeps a lone `"` from being taken as both the opening and the closing
        // quote. Unlike word(), this also accepts blanks without quotes, and like rest() it does
        // not consume the text.
        if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
        if (r.empty()) fail(std::string("missing ") + what);
        return std::string(r);
    }

    // Numbers reach the game as floats: beyond that range they are refused (unless the caller
    // has a tighter limit of its own).
    double number(const char* what, bool float_range = true) {
        std::string w = word(what);
        double d = 0;
        auto [p, ec] = parse_number(w.data(), w.data() + w.size(), d);
        // The whole word must have been read, so `3x` is not taken as 3.
        bool whole = p == w.data() + w.size();
        if (ec == std::errc::result_out_of_range && whole)
            fail(std::string(what) + " '" + w + "' is out of range");
        if (ec != std::errc() || !whole || !std::isfinite(d))
            fail(std::string(what) + " must be a number, not '" + w + "'");
        // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so it is
        // refused here.
        if (float_range && !(std::abs(d) <= std::numeric_limits<float>::max()))
            fail(std::string(what) + " '" + w + "' is out of range");
        return d;
    }
    // A script plays minutes; the limit keeps the game clock's microseconds far from overflow.
    static constexpr double kMaxSeconds = 1e6;
    double seconds() {
        // The float check is off because the limit below is tighter; 1e39 thus gets the message
        // that names that limit. Both 0 and 1000000 are accepted.
        double s = number("seconds", false);
        if (s < 0) fail("seconds must not be negative");
        if (s > kMaxSeconds) fail("seconds must be at most 1000000");
        return s;
    }
    double unit(const char* what) {
        double d = number(what);
        if (d < -1 || d > 1) fail(std::string(what) + " must be between -1 and 1");
        return d;
    }
    int integer(const char* what) {
        std::string w = word(what);
        int v = 0;
        // from_chars takes neither a leading `+` nor a fraction: `3.5` stops at the dot, short of
        // the end, and is refused. A value that does not fit an int is refused too.
        auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || p != w.data() + w.size())
            fail(std::string(what) + " must be a whole number, not '" + w + "'");
        return v;
    }
    // One of `choices`; returns its index.
    int choice(const char* what, std::initializer_list<const char*> choices) {
        // Callers depend on the order of the list: they cast the index to an enum or compare it
        // with 1 to get a bool. Reordering the words at a call changes what the script means.
        std::string w = word(what);
        int i = 0;
        std::string list;
        for (const char* c : choices) {
            if (w == c) return i;
            // The old value of `i` decides on the bar, so the first word gets none:
            // "enter|stay|leave". The same step counts the index.
            list += (i++ ? "|" : "") + std::string(c);
        }
        fail(std::string(what) + " must be " + list + ", not '" + w + "'");
    }

  private:
    Lexer lx_;
    int line_;
};

// Takes the condition alone, without the command word or the seconds of `wait-until`. Kinds whose
// last argument is the rest of the line return at once, because that text is not consumed and
// end() would report it as unexpected.
Condition parse_condition(std::string_view text, int line) {
    LineParser p(text, line);
    Condition c;
    using K = Condition::Kind;
    std::string kind = p.word("condition");
    if (kind == "scene") {
        c.kind = K::Scene;
        c.target = p.name("scene name");
        return c;
    }
    if (kind == "active") {
        c.kind = K::Active;
        c.target = p.word("target");
        c.flag = p.choice("active", {"false", "true"}) == 1;
    } else if (kind == "store") {
        c.kind = K::Store;
        c.target = p.word("key");
        c.value = p.integer("value");
    } else if (kind == "text") {
        c.kind = K::Text;
        c.target = p.word("target");
        // Quotes are kept as written, and an empty text is let through, unlike the trace text
        // further down.
        c.text = p.rest();
        return c;
    } else if (kind == "timescale" || kind == "volume") {
        c.kind = kind == "timescale" ? K::Timescale : K::Volume;
        c.number = p.number(kind.c_str());
    } else if (kind == "drag") {
        c.kind = K::Drag;
        c.target = p.word("target");
        c.number = p.number("drag");
    } else if (kind == "near") {
        c.kind = K::Near;
        c.target = p.word("target");
        c.target2 = p.word("second target");
        c.number = p.number("distance");
        if (c.number < 0) p.fail("distance must not be negative");
    } else if (kind == "on-ground") {
        c.kind = K::OnGround;
        c.target = p.word("target");
    } else if (kind == "layout") {
        c.kind = K::Layout;
    } else if (kind == "focus") {
        c.kind = K::Focus;
        c.target = p.word("target");
    } else if (kind == "trace" || kind == "no-trace") {
        c.kind = kind == "trace" ? K::Trace : K::NoTrace;
        c.text = p.rest();
        if (c.text.empty()) p.fail("missing trace text");
        return c;
    } else {
        p.fail("unknown condition '" + kind +
               "' (scene, active, store, text, timescale, volume, drag, near, on-ground, trace, "
               "no-trace, layout, focus)");
    }
    p.end();
    return c;
}

// Tells parse_script() whether a `#` may belong to the text, as in `expect text Title Level #2`.
// Such lines cannot carry a trailing comment. It reads with a Lexer of its own, which can already
// throw for an unclosed quote.
bool free_text(std::string_view text, int line) {
    Lexer lx(text, line);
    auto cmd = lx.next();
    if (!cmd || (*cmd != "expect" && *cmd != "wait-until")) return false;
    auto kind = lx.next();
    return kind && (*kind == "text" || *kind == "trace" || *kind == "no-trace");
}

// A pad's buttons and axes by their usual names (SDL's controller names).
constexpr std::initializer_list<const char*> kPadButtons = {
    "a", "b", "x", "y", "back", "start", "dpup", "dpdown", "dpleft", "dpright"};
constexpr std::initializer_list<const char*> kPadAxes = {"leftx",  "lefty",       "rightx",
                                                         "righty", "lefttrigger", "righttrigger"};

constexpr std::initializer_list<const char*> kConsentStatuses = {"unknown", "not-required",
                                                                 "required", "obtained"};

void parse_sdk(LineParser& p, Command& c) {
    static constexpr std::initializer_list<const char*> kSubs = {
        "adapters", "fill", "close", "reward", "paid", "banner-open", "banner-close"};
    // std::data gives a pointer to index, as initializer_list has no operator[]. The list passed
    // to choice() must be the one indexed.
    c.target = std::data(kSubs)[p.choice("sdk command", kSubs)];
    if (c.target == "adapters") {
        // NAME=ready|notready[:DESCRIPTION]; none at all is an empty map.
        while (!p.rest().empty()) {
            std::string w = p.word("adapter");
            auto eq = w.find('=');
            if (eq == std::string::npos || eq == 0)
                p.fail("adapter must be NAME=ready|notready[:DESCRIPTION], not '" + w + "'");
            // The state ends at the first colon after the `=`. In `Foo=ready:ok` these are at 9
            // and 3, so 9 - 3 - 1 = 5 characters give "ready". Without a colon, find returns npos
            // and the huge count is cut off at the end of the word.
            std::string state = w.substr(eq + 1, w.find(':', eq) - eq - 1);
            if (state != "ready" && state != "notready")
                p.fail("adapter state must be ready|notready, not '" + state + "'");
            // Only checked here; the entry is kept whole, with any description.
            c.words.push_back(std::move(w));
        }
    } else if (c.target == "fill") {
        c.name = p.word("KIND or ad unit");
        c.on = p.choice("fill", {"fail", "ok"}) == 1;
        // The delay is optional, and rest() looks for it without consuming it.
        c.seconds = p.rest().empty() ? 0.5 : p.seconds();
    } else if (c.target == "banner-open" || c.target == "banner-close") {
        c.name = p.word("ad unit");
    }
}

// Fills the fields its operation uses and leaves the others at their defaults. Branches that take
// the rest of the line return directly, and the others meet at end(), which refuses leftover
// words.
Command parse_command(std::string_view text, int line) {
    Command c;
    c.line = line;
    c.source = text;
    LineParser p(text, line);
    using Op = Command::Op;
    std::string cmd = p.word("command");
    if (cmd == "wait") {
        c.op = Op::Wait;
        c.seconds = p.seconds();
    } else if (cmd == "press") {
        c.op = Op::Press;
        c.target = p.word("target");
    } else if (cmd == "call") {
        c.op = Op::Call;
        std::string w = p.word("CLASS.OP");
        // The first dot splits the word: `Shop.buy 3` gives target "Shop", name "buy" and arg 3.
        // Both halves must be non-empty.
        auto dot = w.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == w.size())
            p.fail("call needs CLASS.OP, not '" + w + "'");
        c.target = w.substr(0, dot);
        c.name = w.substr(dot + 1);
        // Stays nullopt when left out, so an absent argument differs from 0.
        if (!p.rest().empty()) c.arg = p.integer("argument");
    } else if (cmd == "zone") {
        c.op = Op::Zone;
        c.zone_kind = p.choice("zone event", {"enter", "stay", "leave"});
        c.target = p.word("target");
    } else if (cmd == "drive") {
        c.op = Op::Drive;
        c.throttle = p.unit("throttle");
        c.steer = p.unit("steer");
        c.seconds = p.seconds();
    } else if (cmd == "autopilot") {
        c.op = Op::Autopilot;
        c.seconds = p.seconds();
        // Keys is value 0 of Hands and the default when no word follows, so the index is shifted
        // by one: pad gives 1, touch gives 2.
        if (!p.rest().empty())
            c.hands =
                static_cast<Command::Hands>(1 + p.choice("autopilot input", {"pad", "touch"}));
    } else if (cmd == "pointer") {
        c.op = Op::Pointer;
        // The words stand in the order of the Pointer enum, which the cast relies on.
        c.pointer =
            static_cast<Command::Pointer>(p.choice("pointer action", {"down", "up", "move"}));
        // Only `move` takes a distance; `pointer down 5` fails in end().
        if (c.pointer == Command::Pointer::Move) c.dx = p.number("DX");
    } else if (cmd == "app") {
        c.op = Op::App;
        c.on = p.choice("app state", {"background", "foreground"}) == 1;
    } else if (cmd == "network") {
        c.op = Op::Network;
        c.on = p.choice("network state", {"off", "on"}) == 1;
    } else if (cmd == "relaunch") {
        c.op = Op::Relaunch;
    } else if (cmd == "store") {
        c.op = Op::Store;
        c.target = p.word("key");
        c.arg = p.integer("value");
    } else if (cmd == "screenshot") {
        c.op = Op::Screenshot;
        c.target = p.name("file");
        return c;
    } else if (cmd == "key") {
        c.op = Op::Key;
        c.on = p.choice("key action", {"up", "down"}) == 1;
        c.target = p.word("key name");
    } else if (cmd == "window") {
        int what = p.choice("window command", {"size", "focus", "minimise", "restore"});
        if (what == 0) {
            c.op = Op::WindowSize;
            c.width = p.integer("width");
            c.height = p.integer("height");
            // A window is at least a pixel and at most what any display takes.
            if (c.width < 1 || c.height < 1 || c.width > 16384 || c.height > 16384)
                p.fail("window size must be 1 to 16384 pixels each way");
        } else if (what == 1) {
            c.op = Op::WindowFocus;
            c.on = p.choice("window focus", {"off", "on"}) == 1;
        } else {
            // Minimise (2) and restore (3) share one operation and differ only in `on`.
            c.op = Op::WindowMinimise;
            c.on = what == 2;
        }
    } else if (cmd == "pad") {
        int what = p.choice("pad action", {"down", "up", "axis"});
        if (what < 2) {
            c.op = Op::PadButton;
            // This list starts with "down", so `on` is index 0, the reverse of `key` and `touch`,
            // whose lists start with "up".
            c.on = what == 0;
            c.target = std::data(kPadButtons)[p.choice("pad button", kPadButtons)];
        } else {
            c.op = Op::PadAxis;
            c.target = std::data(kPadAxes)[p.choice("pad axis", kPadAxes)];
            c.dx = p.unit("axis value");
        }
    } else if (cmd == "touch") {
        c.op = Op::Touch;
        c.on = p.choice("touch action", {"up", "down"}) == 1;
        c.arg = p.integer("finger");
        if (*c.arg < 1 || *c.arg > 10) p.fail("finger must be 1 to 10");
        // Lifting a finger names no target, so `touch up 1 X` is refused by end().
        if (c.on) c.target = p.word("target");
    } else if (cmd == "tilt") {
        c.op = Op::Tilt;
        c.dx = p.number("degrees");
        // Past a quarter turn the device is upside down, not tilted.
        if (c.dx < -90 || c.dx > 90) p.fail("degrees must be between -90 and 90");
    } else if (cmd == "select") {
        c.op = Op::Select;
        c.target = p.word("selection");
        if (c.target != "mission" && c.target != "parking" && c.target != "vehicle")
            p.fail("selection must be mission|parking|vehicle, not '" + c.target + "'");
        c.arg = p.integer("N");
    } else if (cmd == "load") {
        c.op = Op::Load;
        c.target = p.name("scene name");
        return c;
    } else if (cmd == "wait-until") {
        c.op = Op::WaitUntil;
        std::string_view cond = p.rest();
        // The seconds are the last word, found from the end because a condition may itself hold
        // blanks. `wait-until text Score 10 coins 5` waits with 5 seconds on `text Score 10
        // coins`. With the time left out, as in `wait-until scene Main`, "Main" is refused as a
        // number.
        auto last = cond.find_last_of(" \t");
        if (cond.empty() || last == std::string_view::npos)
            p.fail("wait-until needs a condition and seconds");
        LineParser tail(cond.substr(last + 1), line);
        c.seconds = tail.seconds();
        c.cond = parse_condition(trim(cond.substr(0, last)), line);
        return c;
    } else if (cmd == "expect") {
        c.op = Op::Expect;
        // parse_condition() makes its own check for leftover words. `p` has not consumed the
        // condition, so calling p.end() here would fail.
        c.cond = parse_condition(p.rest(), line);
        return c;
    } else if (cmd == "sdk") {
        c.op = Op::Sdk;
        parse_sdk(p, c);
    } else if (cmd == "consent") {
        c.op = Op::Consent;
        static constexpr std::initializer_list<const char*> kSubs = {"status", "form", "fail",
                                                                     "close", "accept"};
        c.target = std::data(kSubs)[p.choice("consent command", kSubs)];
        // `close` and `accept` take no argument and go straight to end().
        if (c.target == "status") {
            c.name = std::data(kConsentStatuses)[p.choice("consent status", kConsentStatuses)];
        } else if (c.target == "form") {
            c.name = p.choice("consent form", {"none", "available"}) == 1 ? "available" : "none";
        } else if (c.target == "fail") {
            static constexpr std::initializer_list<const char*> kCalls = {"update", "load", "show"};
            c.name = std::data(kCalls)[p.choice("consent call", kCalls)];
        }
    } else {
        p.fail("unknown command '" + cmd + "'");
    }
    p.end();
    return c;
}

}  // namespace

Script parse_script(std::string_view text, std::string name) {
    Script s;
    s.name = std::move(name);
    int line = 0;
    // Running up to and including the size handles a last line without a newline. For "a\nb" (size
    // 3), pos goes 0, 2, 4 and the loop ends. `line` counts from 0 in the loop step, so skipped
    // lines count too, and the + 1 below makes it 1-based.
    for (std::size_t pos = 0; pos <= text.size(); ++line) {
        auto nl = text.find('\n', pos);
        std::string_view l = trim(text.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Since a leading `#` is dropped here, strip_comment() cannot leave an empty line for
        // parse_command().
        if (l.empty() || l.front() == '#') continue;
        // The rest of the line is the text of `expect text` and of the trace conditions.
        if (!free_text(l, line + 1)) l = strip_comment(l);
        s.commands.push_back(parse_command(l, line + 1));
    }
    return s;
}

}  // namespace slog
