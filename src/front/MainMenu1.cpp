/*
 * Runs the menu as panels that button operations switch on and off, with start picking the opening
 * one from the stored policy flag. The music operations keep the stored switch, the volume and the
 * menu tune in step. Ads and menu music may be absent, and the operations that use them then skip
 * those calls. Link operations read their address from the settings at each press.
 */
#include "front/MainMenu1.h"

#include "ads/BannerPosition.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

void MainMenu1::describe(ClassBuilder<MainMenu1>& b) {
    b.field("Panels", &MainMenu1::Panels).field("totalCash", &MainMenu1::totalCash);
    b.op("Accept", &MainMenu1::Accept)
        .op("Ply", &MainMenu1::Ply)
        .op("Sett", &MainMenu1::Sett)
        .op("Bck", &MainMenu1::Bck)
        .op("EXT", &MainMenu1::EXT)
        .op("Na", &MainMenu1::Na)
        .op("Yes", &MainMenu1::Yes)
        .op("HideAll_Panels", &MainMenu1::HideAll_Panels)
        .op("MusicOnn", &MainMenu1::MusicOnn)
        .op("MusicOff", &MainMenu1::MusicOff)
        .op("Touch", &MainMenu1::Touch)
        .op("Steering", &MainMenu1::Steering)
        .op("Gyro1", &MainMenu1::Gyro1)
        .op("ADDONN", &MainMenu1::ADDONN)
        .op("HIDEADD", &MainMenu1::HIDEADD)
        .op("RateUs", &MainMenu1::RateUs)
        .op("Add", &MainMenu1::Add)
        .op("Add1", &MainMenu1::Add1)
        .op("Mor", &MainMenu1::Mor)
        .op("Privicy1", &MainMenu1::Privicy1);
}

// A finished level leaves the volume at 0; the menu brings the sound back whatever "Sound" says.
void MainMenu1::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    rt.set_volume(1);
    totalCash->set_text(std::to_string(rt.prefs().get_int(keys::kTotalCash)));
    // Until Accept has stored 1, the panels stay as the scene set them up.
    if (rt.prefs().get_int(keys::kPolicy0) == 1) {
        Panels[3].set_active(false);
        Panels[0].set_active(true);
    }
    if (auto* ads = ads_manager(rt)) {
        ads->Load_Left_SmallBanner();
        ads->Show_Left_SmallBanner();
        // The medium banner stays away until ADDONN loads and shows it on request.
        ads->HideMediumBannerEvent();
    }
}

// Makes the same panel switch as start, then stores the flag so that later visits go straight to
// the main panel.
void MainMenu1::Accept() {
    Panels[3].set_active(false);
    Panels[0].set_active(true);
    runtime().prefs().set_int(keys::kPolicy0, 1);
}

void MainMenu1::Ply() {
    runtime().load_scene(scenes::kGarage);
}

void MainMenu1::Sett() {
    Panels[0].set_active(false);
    Panels[1].set_active(true);
}

void MainMenu1::Bck() {
    Panels[0].set_active(true);
    Panels[1].set_active(false);
}

// Leaves the other panels as they are, so the confirmation opens on top of them, unlike Sett,
// which swaps panels.
void MainMenu1::EXT() {
    Panels[2].set_active(true);
}

// Turning the main panel on changes nothing if it was still active under the confirmation.
void MainMenu1::Na() {
    Panels[0].set_active(true);
    Panels[2].set_active(false);
}

void MainMenu1::Yes() {
    runtime().device().quit();
}

// Panels must hold at least four entries; one beyond index 3 would keep its state.
void MainMenu1::HideAll_Panels() {
    for (std::size_t i = 0; i < 4; ++i) Panels[i].set_active(false);
}

// The music stops before the switch reads off, and starts only when it is not already playing,
// so pressing "on" twice never restarts the tune.
void MainMenu1::MusicOnn() {
    Runtime& rt = runtime();
    // The switch and the volume are set before the tune is started, so it begins with both already
    // on.
    set_music_on(rt.prefs(), true);
    rt.set_volume(1);
    if (auto* m = menu_music(rt))
        if (!m->is_playing()) m->PlayMenuSound();
}

void MainMenu1::MusicOff() {
    Runtime& rt = runtime();
    if (auto* m = menu_music(rt)) m->PlayMenuSoundOff();
    set_music_on(rt.prefs(), false);
    rt.set_volume(0);
}

// The three control buttons share this one path, so a change to how a mode is chosen belongs here.
void MainMenu1::set_control(ControlMode mode) {
    choose_control_mode(runtime(), mode);
}

void MainMenu1::Touch() {
    set_control(ControlMode::TouchScreen);
}
void MainMenu1::Steering() {
    set_control(ControlMode::SteeringWheel);
}
void MainMenu1::Gyro1() {
    set_control(ControlMode::Gyro);
}

void MainMenu1::ADDONN() {
    if (auto* ads = ads_manager(runtime())) {
        // Loading comes before showing, and the corner is fixed here by the caller.
        ads->LoadMediumBanner();
        ads->ShowMediumBanner(BannerPosition::BottomLeft);
    }
}

void MainMenu1::HIDEADD() {
    if (auto* ads = ads_manager(runtime())) ads->HideMediumBannerEvent();
}

// A link left empty in the settings opens nothing.
void MainMenu1::open_setting_link(std::string_view key) {
    Runtime& rt = runtime();
    std::string url = rt.settings().link(key);
    if (!url.empty()) rt.device().open_link(url);
}

// The package identifier is read at the press, as the platform reports it then.
void MainMenu1::RateUs() {
    Runtime& rt = runtime();
    // The identifier is appended with nothing in between, so the setting must end right where it
    // belongs: a base ending in "id=" with package "a.b" ends in "id=a.b".
    std::string base = rt.settings().link("store_details");
    // Without this test an empty base would open the bare identifier as a link.
    if (!base.empty()) rt.device().open_link(base + rt.device().package_id());
}
void MainMenu1::Add() {
    open_setting_link("sibling_a");
}
void MainMenu1::Add1() {
    open_setting_link("sibling_b");
}
void MainMenu1::Mor() {
    open_setting_link("maker_page");
}
void MainMenu1::Privicy1() {
    open_setting_link("privacy_page");
}

}  // namespace slog
