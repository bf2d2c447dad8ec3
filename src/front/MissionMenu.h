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

// The back button of a screen that is not built yet.
class PlaceholderScreen : public Cloneable<PlaceholderScreen, Behaviour> {
public:
    static void describe(ClassBuilder<PlaceholderScreen>& b);
    void Back();
};

}  // namespace slog
