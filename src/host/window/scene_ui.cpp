// The UI of the scene's canvases: anchored rectangles, text and images, and the rectangles that
// take presses (buttons, driving controls, opaque panels).
#include "host/autopilot.h"
#include "host/window/scene_view_parts.h"
#include "host/window/ui_input.h"
#include "progress/keys.h"

namespace slog {

using namespace sv;

namespace {

constexpr gfx::Rgba kSelectedFrame{0.93f, 0.97f, 0.9f, 1};

void outline(std::vector<gfx::UiItem>& items, std::size_t* n, const gfx::PixelRect& r,
             gfx::Rgba color, float width) {
    const gfx::PixelRect sides[] = {{r.x - width, r.y - width, r.w + 2 * width, width},
                                    {r.x - width, r.y + r.h, r.w + 2 * width, width},
                                    {r.x - width, r.y, width, r.h},
                                    {r.x + r.w, r.y, width, r.h}};
    for (const gfx::PixelRect& side : sides) {
        if (*n == items.size()) items.emplace_back();
        gfx::UiItem& it = items[(*n)++];
        it = gfx::UiItem{};
        it.rect = side;
        it.color = color;
    }
}

}  // namespace

void SceneView::add_outline(const gfx::PixelRect& r, gfx::Rgba color, float width) {
    std::size_t n = frame_.ui.size();
    outline(frame_.ui, &n, r, color, width);
}

void SceneView::emit_ui(Runtime& rt, int w, int h, std::span<const void* const> held) {
    hits_.clear();
    ui_rects_.resize(ui_.size());
    ui_panel_.assign(ui_.size(), nullptr);
    ui_hit_.assign(ui_.size(), -1);
    ui_drawn_.assign(ui_.size(), 0);
    ui_w_ = w, ui_h_ = h;
    const float scale = gfx::ui_scale(w, h);
    const gfx::PixelRect window{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const int mode = static_cast<int>(control_mode(rt));
    const int music = music_on(rt.prefs()) ? 1 : 0;
    const int chosen =
        static_cast<int>(control_mode_from_key(rt.prefs().get_int(keys::kMyControl)));
    std::size_t n = 0;
    auto& items = frame_.ui;
    for (std::size_t i = 0; i < ui_.size(); ++i) {
        UiEntry& u = ui_[i];
        gfx::PixelRect& rect = ui_rects_[i];
        rect.w = -1;  // hidden
        const bool shown = u.life->alive && u.obj->active() &&
                           (u.parent < 0 || ui_rects_[u.parent].w >= 0) &&
                           (u.mode < 0 || u.mode == mode);
        if (!shown) {
            u.fill_since = -1;  // shown again, a bar starts empty again
            continue;
        }
        rect = gfx::resolve(u.anchor, u.parent >= 0 ? ui_rects_[u.parent] : window, scale);
        if (u.fill_seconds > 0) {
            if (u.fill_since < 0) u.fill_since = rt.time();
            float t = static_cast<float>(rt.time() - u.fill_since) / u.fill_seconds;
            rect.w *= std::clamp(t, 0.0f, 1.0f);
        }
        bool dim = u.button_parent >= 0 && !ui_[u.button_parent].button->interactable();
        bool is_held = std::find(held.begin(), held.end(), u.obj) != held.end();

        const void* panel = u.parent >= 0 ? ui_panel_[u.parent] : nullptr;
        const std::size_t hit = hits_.size();
        if (u.button) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Button, DriveControl::None,
                             u.button->can_press(), rect, UiHit::AdAction::None, panel, u.host});
        } else if (u.control != DriveControl::None) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Control, u.control, false,
                             rect, UiHit::AdAction::None, panel});
        } else if (u.has_color && u.color.a >= 0.5f && u.image.empty()) {
            if (!panel) panel = u.obj;
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Panel, DriveControl::None,
                             false, rect, UiHit::AdAction::None, panel});
        }
        ui_panel_[i] = panel;
        if (hits_.size() > hit) ui_hit_[i] = static_cast<int>(hit);

        const std::string* text = u.text ? &u.text->text() : nullptr;
        if (u.hud == UiEntry::Hud::Speed) {
            Object* v = find_player_vehicle(rt);
            auto* vc = v ? v->get<VehicleController>() : nullptr;
            speed_text_ = speed_text(vc ? vc->speed() : 0);
            text = &speed_text_;
        } else if (u.hud == UiEntry::Hud::Volume) {
            host_text_ = std::to_string(host_shown_.volume) + "%";
            text = &host_text_;
        } else if (u.hud == UiEntry::Hud::Fullscreen) {
            host_text_ = host_shown_.fullscreen ? "ON" : "OFF";
            text = &host_text_;
        }
        const bool has_text = text && !text->empty();
        if (!u.has_color && u.image.empty() && !has_text) continue;
        ui_drawn_[i] = 1;
        if (n == items.size()) items.emplace_back();
        gfx::UiItem& it = items[n++];
        it.rect = rect;
        it.color = u.has_color ? u.color : gfx::Rgba{0, 0, 0, 0};
        if (u.shows_mode >= 0 && u.shows_mode == mode) it.color = u.on_color;
        const bool selected = (u.shows_music >= 0 && u.shows_music == music) ||
                              (u.shows_control >= 0 && u.shows_control == chosen);
        if (selected) it.color = u.on_color;
        if (dim)
            it.color = {it.color.r * 0.5f, it.color.g * 0.5f, it.color.b * 0.5f, it.color.a * 0.8f};
        if (is_held)
            it.color = {std::min(1.0f, it.color.r * 1.3f), std::min(1.0f, it.color.g * 1.3f),
                        std::min(1.0f, it.color.b * 1.3f), std::min(1.0f, it.color.a * 2.2f)};
        it.has_image = !u.image.empty();
        it.image.assign(u.image);
        if (has_text)
            it.text.assign(*text);
        else
            it.text.clear();
        it.text_size = u.text_size * scale;
        it.text_color = dim ? gfx::Rgba{u.text_color.r * 0.6f, u.text_color.g * 0.6f,
                                        u.text_color.b * 0.6f, u.text_color.a}
                            : u.text_color;
        it.align = u.align;
        it.bold = u.text_size >= 40;
        if (selected) outline(items, &n, rect, kSelectedFrame, std::max(2.0f, 3 * scale));
    }
    items.resize(n);
}

}  // namespace slog

namespace slog {

namespace {

bool overlap(const gfx::PixelRect& a, const gfx::PixelRect& b) {
    // Touching edges and sub-pixel rounding are not a cover.
    float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

bool contains(const gfx::PixelRect& outer, const gfx::PixelRect& in) {
    return in.x >= outer.x - 0.5f && in.y >= outer.y - 0.5f &&
           in.x + in.w <= outer.x + outer.w + 0.5f && in.y + in.h <= outer.y + outer.h + 0.5f;
}

}  // namespace

std::vector<UiCover> SceneView::covered_buttons() const {
    std::vector<UiCover> out;
    const gfx::PixelRect window{0, 0, static_cast<float>(ui_w_), static_cast<float>(ui_h_)};
    auto descends = [&](std::size_t j, std::size_t i) {
        for (int p = ui_[j].parent; p >= 0; p = ui_[p].parent)
            if (static_cast<std::size_t>(p) == i) return true;
        return false;
    };
    for (std::size_t i = 0; i < ui_.size() && i < ui_hit_.size(); ++i) {
        if (ui_hit_[i] < 0) continue;
        const UiHit& h = hits_[ui_hit_[i]];
        bool takes =
            h.kind == UiHit::Kind::Control || (h.kind == UiHit::Kind::Button && h.pressable);
        if (!takes || h.rect.w <= 0 || h.rect.h <= 0) continue;
        bool blocked = false;
        const UiEntry* cover = nullptr;
        gfx::PixelRect other;
        for (std::size_t j = i + 1; j < ui_.size(); ++j) {
            if (ui_rects_[j].w < 0 || descends(j, i)) continue;
            const bool catches = ui_hit_[j] >= 0 && hits_[ui_hit_[j]].kind == UiHit::Kind::Panel;
            if (!ui_drawn_[j] && !catches) continue;
            if (!overlap(ui_rects_[j], h.rect)) continue;
            if (catches && contains(ui_rects_[j], h.rect)) {
                blocked = true;  // under a modal panel: out of reach, not covered
                break;
            }
            if (!cover) cover = &ui_[j], other = ui_rects_[j];
        }
        if (blocked) continue;
        if (cover)
            out.push_back({ui_[i].obj, cover->obj, h.rect, other});
        else if (!contains(window, h.rect))
            out.push_back({ui_[i].obj, nullptr, h.rect, window});
    }
    return out;
}

}  // namespace slog
