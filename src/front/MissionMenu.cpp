/*
 * A smaller menu that goes straight from a level button to gameplay: start resets the time scale,
 * frame rate and volume, and PlayLevel hands the number over through the carried state.
 */
#include "front/MissionMenu.h"

#include "platform/engine/components.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

void MissionMenu::describe(ClassBuilder<MissionMenu>& b) {
    b.field("totalCash", &MissionMenu::totalCash)
        .op("PlayLevel", &MissionMenu::PlayLevel)
        .op("MusicOnn", &MissionMenu::MusicOnn)
        .op("MusicOff", &MissionMenu::MusicOff);
}

// A finished level leaves the volume at 0; the menu brings the sound back.
void MissionMenu::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    rt.set_volume(1);
    // The balance text is optional here, and a scene without one still gets the resets above.
    if (totalCash.present())
        totalCash->set_text(std::to_string(rt.prefs().get_int(keys::kTotalCash)));
}

void MissionMenu::PlayLevel(int level) {
    Runtime& rt = runtime();
    // Set before the load, since the gameplay scene takes its level from the carried state.
    carried(rt).mission_level = level;
    rt.load_scene(scenes::kSampleScene);
}

void MissionMenu::MusicOnn() {
    Runtime& rt = runtime();
    set_music_on(rt.prefs(), true);
    rt.set_volume(1);
    if (auto* m = menu_music(rt)) m->PlayMenuSound();
}

void MissionMenu::MusicOff() {
    Runtime& rt = runtime();
    set_music_on(rt.prefs(), false);
    rt.set_volume(0);
    if (auto* m = menu_music(rt)) m->PlayMenuSoundOff();
}

}  // namespace slog
