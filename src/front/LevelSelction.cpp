#include "front/LevelSelction.h"

#include "platform/engine/components.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

const LevelScreenMode LevelSelction::kMode = {&level_key, &Carried::mission_level,
                                              scenes::kSampleScene, "sibling_c"};
const LevelScreenMode LevelSelction1::kMode = {&parking_level_key, &Carried::parking_level,
                                               scenes::kParkingMode, "sibling_d"};

template <class T>
void LevelSelectionScreen::describe_screen(ClassBuilder<T>& b, const char* loading_field) {
    // The fields live in the shared base; the builder wants them as members of T.
    b.field("LevelButton", static_cast<RefList<Object> T::*>(&T::LevelButton))
        .field(loading_field, static_cast<Ref<Object> T::*>(&T::loading_panel))
        .field("textobject", static_cast<Ref<Object> T::*>(&T::textobject))
        .field("totalCoins", static_cast<Ref<UIText> T::*>(&T::totalCoins));
    b.op("Selectlevel", &T::Selectlevel)
        .op("Delay0", &T::Delay0)
        .op("Bck", &T::Bck)
        .op("ModeAdd", &T::ModeAdd)
        .seq("GamePlayScene", &T::GamePlayScene);
}

void LevelSelction::describe(ClassBuilder<LevelSelction>& b) {
    describe_screen(b, "loadingPanel");
    b.field("scene", &LevelSelction::scene);
}
void LevelSelction1::describe(ClassBuilder<LevelSelction1>& b) {
    describe_screen(b, "loadingPanel1");
}

// Only ever unlocks: a button whose key is not exactly 1 keeps what the scene gave it.
void LevelSelectionScreen::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    const LevelScreenMode& m = mode();
    for (std::size_t i = 0; i < LevelButton.size(); ++i) {
        if (rt.prefs().get_int(m.unlock_key(static_cast<int>(i))) != 1) continue;
        Object& btn = LevelButton[i];
        auto* button = btn.get<Button>();
        if (!button) throw SceneError("level button '" + btn.local_path() + "' has no Button");
        button->set_interactable(true);
        btn.first_child().set_active(false);
    }
    totalCoins->set_text(std::to_string(rt.prefs().get_int(keys::kTotalCash)));
}

// A second press before the load overwrites the level and runs its own sequence; the gameplay
// scene reads the level when it starts, so the last press wins.
void LevelSelectionScreen::Selectlevel(int Level) {
    Runtime& rt = runtime();
    carried(rt).*mode().level_no = Level;
    loading_panel->set_active(true);
    textobject->set_active(false);
    if (auto* ads = ads_manager(rt)) ads->Hide_Left_SmallBannerEvent();
    start_sequence(GamePlayScene(), "GamePlayScene");
    invoke("Delay0", 1.0);
}

void LevelSelectionScreen::Delay0() {
    if (auto* ads = ads_manager(runtime())) ads->ShowInterstitialAd();
}

// The manager is looked up before each call and a failing call is logged, so the scene always
// loads and the loading panel never stays up.
Seq LevelSelectionScreen::GamePlayScene() {
    Runtime& rt = runtime();
    auto ad = [&rt](void (AdsMediation::*call)()) {
        rt.guard([&] {
            if (auto* ads = ads_manager(rt)) (ads->*call)();
        });
    };
    co_await wait(1.5);
    if (ads_manager(rt)) {
        ad(&AdsMediation::Load_Left_SmallBanner);
        ad(&AdsMediation::Show_Left_SmallBanner);
        ad(&AdsMediation::LoadMediumBanner);
        ad(&AdsMediation::showmediumbanner);
        co_await wait(3.5);
        ad(&AdsMediation::Hide_Left_SmallBannerEvent);
        ad(&AdsMediation::HideMediumBannerEvent);
        co_await wait(0.5);
    } else {
        co_await wait(0.5);
    }
    rt.load_scene(gameplay_scene());
}

void LevelSelectionScreen::Bck() {
    runtime().load_scene(scenes::kGarage);
}

void LevelSelectionScreen::ModeAdd() {
    Runtime& rt = runtime();
    std::string url = rt.settings().link(mode().mode_add_link);
    if (!url.empty()) rt.device().open_link(url);
}

}  // namespace slog
