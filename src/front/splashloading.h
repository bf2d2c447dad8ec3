#pragma once
// The splash and the menu-music player: it shows the splash for 8 s, then loads the main menu,
// and lives on for the whole run so other scenes can start and stop the menu music.
#include <string>

#include "platform/engine/class_desc.h"
#include "progress/carried.h"

namespace slog {

class AudioSource;

class splashloading : public Cloneable<splashloading, Behaviour>, public MenuMusic {
  public:
    static void describe(ClassBuilder<splashloading>& b);

    std::string menu;  // the menu music clip

    void awake() override;
    void start() override;

    void PlayMenuSound() override;
    void PlayMenuSoundOff() override;
    bool is_playing() const override;
    Seq Delay101();

  private:
    AudioSource& music_source() const;
};

}  // namespace slog
