#pragma once
// A line of text the HUD shows for a few seconds: the kit's announcements (a truck or trailer set
// back on its wheels) as they come, and the scene's own lines by number (a button bound to
// `Show`). A new line replaces the one on screen and starts its time afresh.
#include <cstdint>
#include <string>

#include "platform/engine/class_desc.h"

namespace slog {

class UIText;

class Notice : public Cloneable<Notice, Behaviour> {
  public:
    static void describe(ClassBuilder<Notice>& b);

    Ref<UIText> label;  // shown while a line is up, hidden otherwise
    float seconds = 3;  // scaled time a line stays up
    List<std::string> lines;
    bool announcements = true;  // false: only the scene's own lines

    // Shows lines[i]; a scene error naming the notice when there is no such line.
    void Show(int i);
    void Hide();
    void show(const std::string& text);

    void awake() override;
    void update() override;

  private:
    uint64_t seen_ = 0;  // the last announcement shown or passed over
};

void register_notice(ClassRegistry& reg);

}  // namespace slog
