/*
 * Runs the splash countdown and plays the menu music through an AudioSource on the object's first
 * child. awake offers the component as the carried music player and keeps its object across scene
 * loads; start then begins the music and the wait that ends in the main menu.
 */
#include "front/splashloading.h"

#include "platform/engine/components.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

void splashloading::describe(ClassBuilder<splashloading>& b) {
    b.clip_field("menu", &splashloading::menu)
        .op("PlayMenuSound", &splashloading::PlayMenuSound)
        .op("PlayMenuSoundOff", &splashloading::PlayMenuSoundOff)
        .seq("Delay101", &splashloading::Delay101);
}

void splashloading::awake() {
    Runtime& rt = runtime();
    auto& instance = carried(rt).menu_music;
    // A claim that is still present is kept, so a second splash does not replace the player
    // already in use.
    if (!instance.present()) instance = Ref<MenuMusic>(this, object().life());
    rt.dont_destroy_on_load(object());
}

void splashloading::start() {
    start_sequence(Delay101(), "Delay101");
    PlayMenuSound();
}

AudioSource& splashloading::music_source() const {
    Object& child = object().first_child();
    auto* src = child.get<AudioSource>();
    if (!src) throw SceneError("splashloading: '" + child.local_path() + "' has no AudioSource");
    return *src;
}

void splashloading::PlayMenuSound() {
    // The switch is read at each call, so turning music off blocks later starts only; sound
    // already playing needs PlayMenuSoundOff.
    if (!music_on(runtime().prefs())) return;
    AudioSource& src = music_source();
    src.clip = menu;
    src.play();
}

// Stopping is never gated: with the music switched off nothing should be playing anyway.
void splashloading::PlayMenuSoundOff() {
    AudioSource& src = music_source();
    src.clip = menu;
    src.stop();
}

bool splashloading::is_playing() const {
    return music_source().is_playing();
}

Seq splashloading::Delay101() {
    co_await wait(8.0);
    runtime().load_scene(scenes::kMainMenuIndex);
}

}  // namespace slog
