/*
 * Shows one line of text at a time on the label and takes it down again through a delayed Hide:
 * update polls the kit's latest announcement, Show picks a scene line by index.
 */
#include "platform/kit/notice.h"

#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"

namespace slog {

void Notice::describe(ClassBuilder<Notice>& b) {
    b.field("label", &Notice::label)
        .field("seconds", &Notice::seconds)
        .field("lines", &Notice::lines)
        .field("announcements", &Notice::announcements)
        .op("Show", &Notice::Show)
        .op("Hide", &Notice::Hide);
}

// What was announced before the scene came is not this scene's news.
void Notice::awake() {
    seen_ = last_announcement(runtime()).seq;
}

void Notice::update() {
    // The kit holds a single announcement, so of several made between two updates only the last is
    // shown.
    const Announcement& a = last_announcement(runtime());
    if (a.seq == seen_) return;
    // Marked as seen even while announcements is false, so switching it on later replays nothing.
    seen_ = a.seq;
    if (announcements) show(a.text);
}

void Notice::Show(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= lines.size())
        throw SceneError("Notice on '" + object().local_path() + "': no line " + std::to_string(i) +
                         " of " + std::to_string(lines.size()));
    show(lines.items()[static_cast<std::size_t>(i)]);
}

void Notice::show(const std::string& text) {
    label->set_text(text);
    label->object().set_active(true);
    // Drops the previous line's pending Hide, which would otherwise cut this one short.
    cancel_invoke("Hide");
    invoke("Hide", seconds);
}

void Notice::Hide() {
    label->object().set_active(false);
}

void register_notice(ClassRegistry& reg) {
    register_class<Notice>(reg, "Notice");
}

}  // namespace slog
