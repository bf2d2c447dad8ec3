// Ad settings: a settings file the loader accepts, played through the splash and the main menu
// while the ad network and the consent server answer as the input says and the player closes,
// accepts and presses what it says. Whatever they answer, the game reaches the menu once the
// screen is clear, asks only for the ad units of the record its settings select, and logs no
// error but the failures the world was told to report.
//
// Input: the settings text, then kControlBytes that drive the world and the player.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/game_classes.h"
#include "host/runner.h"
#include "host/script.h"
#include "host/settings.h"
#include "platform/ads/stand_ins.h"

namespace {

using namespace slog;

constexpr std::size_t kWorldBytes = 8;
constexpr std::size_t kActionBytes = 8;
constexpr std::size_t kControlBytes = kWorldBytes + kActionBytes;

constexpr const char* kKinds[] = {"interstitial", "banner", "rewarded", "rewarded-interstitial",
                                  "app-open"};
constexpr const char* kButtons[] = {
    "Canvas/PolicyPanel/Box/AcceptBtn",
    "Canvas/PolicyPanel/Box/ReadBtn",
    "Canvas/MainPanel/SettingsBtn",
    "Canvas/SettingsPanel/Box/BackBtn",
    "Canvas/MainPanel/ExitBtn",
    "Canvas/ExitPanel/Box/NoBtn",
    "Canvas/MainPanel/RateBtn",
    "Canvas/MainPanel/MoreBtn",
    "Canvas/MainPanel/GameABtn",
    "Canvas/MainPanel/PrivacyBtn",
    "Canvas/MainPanel/ShareBtn",
    "Canvas/SettingsPanel/Box/GyroBtn",
    "Canvas/SettingsPanel/Box/MusicOffBtn",
    "Canvas/MainPanel/PlayBtn",
};

[[noreturn]] void finding(const std::string& what, const Runner& r) {
    std::fprintf(stderr, "fuzz ads: %s\n", what.c_str());
    for (auto& l : r.trace_lines()) std::fprintf(stderr, "  %s\n", l.c_str());
    __builtin_trap();
}

// The world outside the game, from the first control bytes.
std::pair<ads::AdsWorld, ads::ConsentWorld> world_from(const uint8_t* b, const Settings& s) {
    ads::ConsentWorld consent;
    using S = ads::ConsentStatus;
    const S statuses[] = {S::Unknown, S::NotRequired, S::Required, S::Obtained};
    consent.status = statuses[b[0] & 3];
    consent.form_available = b[1] & 1;
    consent.fail_update = b[1] & 2;
    consent.fail_load = b[1] & 4;
    consent.fail_show = b[1] & 8;
    ads::AdsWorld world;
    for (int i = 0; i < 5; ++i)
        world.fill[kKinds[i]] = {(b[2 + i] & 0x80) == 0, (b[2 + i] & 0x0f) * 250000};
    // Adapters: none, or some ready and not, named with and without the primary marker.
    const std::string marker = s.ad("PrimaryAdapterMarker");
    for (int i = 0; i < (b[7] & 3); ++i) {
        ads::AdapterStatus st;
        st.state = (b[7] >> (2 + i)) & 1 ? ads::AdapterState::Ready : ads::AdapterState::NotReady;
        st.description = "fuzz";
        world.adapters.emplace_back(
            i == 0 ? "org.example.ads." + marker : "other" + std::to_string(i), st);
    }
    return {world, consent};
}

// The script line of one action; the high bits are the wait before it.
std::string action(uint8_t b) {
    switch (b & 7) {
        case 0:
            return "consent accept";
        case 1:
            return "consent close";
        case 2:
            return "sdk close";
        case 3:
            return "sdk reward";
        case 4:
            return "sdk paid";
        case 5:
            return (b & 8) ? "app background" : "app foreground";
        case 6:
            return std::string("press ") + kButtons[(b >> 3) % std::size(kButtons)];
        default:
            return (b & 8) ? "relaunch" : "network off";
    }
}

// The errors the game logs for what the world was told to fail, as a phone's log shows them.
bool reported_failure(const std::string& text, const ads::AdsWorld& w, const ads::ConsentWorld& c) {
    bool no_fill = false;
    for (auto& [kind, fill] : w.fill) no_fill = no_fill || !fill.ok;
    if (text.find("failed to load an ad with error : No fill") != std::string::npos) return no_fill;
    // Shown while another covers the screen, or after it was shown: the SDK refuses, as on a
    // phone, and the game lets that ad go.
    if (text.find("failed to show with error : ") != std::string::npos) return true;
    if (text == "Consent information could not be updated.") return c.fail_update;
    if (text == "The consent form could not be loaded.") return c.fail_load || !c.form_available;
    if (text == "The consent form could not be shown.") return c.fail_show;
    return false;
}

void play(Runner& r, const std::string& line) {
    Script one = parse_script(line, "fuzz.txt");
    for (const Command& c : one.commands) {
        try {
            r.execute(c);
        } catch (const ScriptFailure& f) {
            // 2: nothing to act on (no ad or form on screen, a button hidden); anything else
            // is the game's fault.
            if (f.code != 2) finding(line + ": " + f.what(), r);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kControlBytes) return 0;
    const uint8_t* control = data + size - kControlBytes;
    std::string text(reinterpret_cast<const char*>(data), size - kControlBytes);
    Settings settings;
    try {
        settings = parse_settings(text, "fuzz.json");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("fuzz.json: ", 0) != 0) __builtin_trap();
        return 0;
    }

    auto [ads_world, consent_world] = world_from(control, settings);
    std::ostringstream err;
    RunnerConfig cfg;
    cfg.classes = &all_classes();
    cfg.scenes_dir = std::string(SLOG_ASSETS) + "/scenes";
    cfg.settings = settings;
    cfg.hooks = game_hooks();
    cfg.err = &err;
    // The world is there before the first launch asks it anything; a relaunch keeps its own.
    cfg.hooks.on_launch = [game = cfg.hooks.on_launch, first = true, w = ads_world,
                           c = consent_world](Runtime& rt) mutable {
        if (game) game(rt);
        if (!std::exchange(first, false)) return;
        rt.ads_stand_in().set_world(w);
        rt.consent_stand_in().set_world(c);
    };
    Runner runner(cfg);
    runner.launch();

    const uint8_t* acts = control + kWorldBytes;
    for (std::size_t i = 0; i < kActionBytes; ++i) {
        // Half the actions happen on the splash (up to 8 s), the rest in the menu.
        if (i == kActionBytes / 2) play(runner, "wait-until scene MainMenu 12");
        play(runner, "wait " + std::to_string((acts[i] >> 4) * 0.25));
        play(runner, action(acts[i]));
    }
    if (runner.runtime().device().quit_requested()) return 0;
    // A player who clears the screen gets to the menu (or past it, by PLAY).
    play(runner, "app foreground");
    play(runner, "sdk close");
    play(runner, "consent accept");
    play(runner, "wait 9");
    const std::string scene = runner.runtime().active_scene()->name();
    if (scene == "Splash") finding("still on the splash with nothing on screen", runner);

    // Only the selected record's units are asked for; the second record never.
    const std::string record = settings.ad("EnableTestModeAds") == "true" ? "test" : "production";
    std::set<std::string> units;
    for (auto& [key, value] : settings.ads)
        if (key.rfind(record + ".", 0) == 0) units.insert(value);
    for (const std::string& l : runner.trace_lines()) {
        if (auto at = l.find(" error "); at != std::string::npos)
            if (!reported_failure(l.substr(at + 7), ads_world, consent_world))
                finding("an error line: " + l, runner);
        std::istringstream w(l);
        std::string t, sdk, verb, kind, unit;
        w >> t >> sdk >> verb;
        if (sdk != "sdk") continue;
        if (verb == "load" || verb == "show") {
            w >> kind >> unit;
        } else if (verb == "banner") {
            w >> kind >> unit;  // "sdk banner create UNIT ..."
            if (kind != "create") continue;
        } else {
            continue;
        }
        if (!units.contains(unit))
            finding("a unit outside the " + record + " record: " + l, runner);
    }
    return 0;
}
