// The UI of the scene's canvases: anchored rectangles, text and images, and the rectangles that
// take presses (buttons, driving controls, opaque panels).
#include "host/window/scene_view_parts.h"

namespace slog {

using namespace sv;

void SceneView::emit_ui(Runtime& rt, int w, int h, std::span<const void* const> held) {
    hits_.clear();
    ui_rects_.resize(ui_.size());
    const float scale = gfx::ui_scale(w, h);
    const gfx::PixelRect window{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const int mode = static_cast<int>(control_mode(rt));
    std::size_t n = 0;
    auto& items = frame_.ui;
    for (std::size_t i = 0; i < ui_.size(); ++i) {
        UiEntry& u = ui_[i];
        gfx::PixelRect& rect = ui_rects_[i];
        rect.w = -1;  // hidden
        if (!u.life->alive || !u.obj->active()) continue;
        if (u.parent >= 0 && ui_rects_[u.parent].w < 0) continue;
        if (u.mode >= 0 && u.mode != mode) continue;
        rect = gfx::resolve(u.anchor, u.parent >= 0 ? ui_rects_[u.parent] : window, scale);
        bool dim = u.button_parent >= 0 && !ui_[u.button_parent].button->interactable();
        bool is_held = std::find(held.begin(), held.end(), u.obj) != held.end();

        if (u.button) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Button, DriveControl::None,
                             u.button->can_press(), rect});
        } else if (u.control != DriveControl::None) {
            hits_.push_back(
                {u.obj, u.obj, &u.obj->name(), UiHit::Kind::Control, u.control, false, rect});
        } else if (u.has_color && u.color.a >= 0.5f && u.image.empty()) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Panel, DriveControl::None,
                             false, rect});
        }

        const bool has_text = u.text && !u.text->text().empty();
        if (!u.has_color && u.image.empty() && !has_text) continue;
        if (n == items.size()) items.emplace_back();
        gfx::UiItem& it = items[n++];
        it.rect = rect;
        it.color = u.has_color ? u.color : gfx::Rgba{0, 0, 0, 0};
        if (dim)
            it.color = {it.color.r * 0.5f, it.color.g * 0.5f, it.color.b * 0.5f, it.color.a * 0.8f};
        if (is_held)
            it.color = {std::min(1.0f, it.color.r * 1.3f), std::min(1.0f, it.color.g * 1.3f),
                        std::min(1.0f, it.color.b * 1.3f), std::min(1.0f, it.color.a * 2.2f)};
        it.has_image = !u.image.empty();
        it.image.assign(u.image);
        if (has_text)
            it.text.assign(u.text->text());
        else
            it.text.clear();
        it.text_size = u.text_size * scale;
        it.text_color = dim ? gfx::Rgba{u.text_color.r * 0.6f, u.text_color.g * 0.6f,
                                        u.text_color.b * 0.6f, u.text_color.a}
                            : u.text_color;
        it.align = u.align;
        it.bold = u.text_size >= 40;
    }
    items.resize(n);
}

}  // namespace slog
