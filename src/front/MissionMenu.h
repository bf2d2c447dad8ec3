#pragma once
// A stand-in main menu until the real one arrives: the coin balance, one button per mission
// level and the music switch.
#include "platform/engine/class_desc.h"

namespace slog {

class UIText;

class MissionMenu : public Cloneable<MissionMenu, Behaviour> {
  public:
    static void describe(ClassBuilder<MissionMenu>& b);

    Ref<UIText> totalCash;

    void start() override;
    void PlayLevel(int level);
    void MusicOnn();
    void MusicOff();
};

}  // namespace slog
