// The UI of the scene's canvases: anchored rectangles, text and images, and the rectangles that
// take presses (buttons, driving controls, opaque panels).
#include "host/window/hud.h"
#include "host/window/scene_view_parts.h"
#include "host/window/ui_input.h"
#include "progress/keys.h"

namespace slog {

using namespace sv;

namespace {

// The next item of the frame's UI list, reset: the list keeps its strings' room across frames.
gfx::UiItem& next_item(std::vector<gfx::UiItem>& items, std::size_t& n) {
    // n counts the items in use so far, and the list grows only once all its old items are taken.
    // Growing can move the items, so a returned reference must not be used after the next call.
    if (n == items.size()) items.emplace_back();
    gfx::UiItem& it = items[n++];
    // The strings are moved out first because assigning a fresh item would throw away their
    // buffers. Cleared and moved back, they can take new text without a new allocation.
    std::string text = std::move(it.text), image = std::move(it.image);
    text.clear(), image.clear();
    it = gfx::UiItem{};
    it.text = std::move(text), it.image = std::move(image);
    return it;
}

constexpr gfx::Rgba kSelectedFrame{0.93f, 0.97f, 0.9f, 1};

// The strips lie outside r, so the framed item stays uncovered, and the top and bottom ones carry
// the corners. With r at 10, 20 sized 100 by 30 and a width of 2, the top strip is 104 by 2 at 8,
// 18 and the left one 2 by 30 at 8, 20.
void outline(std::vector<gfx::UiItem>& items, std::size_t* n, const gfx::PixelRect& r,
             gfx::Rgba color, float width) {
    const gfx::PixelRect sides[] = {{r.x - width, r.y - width, r.w + 2 * width, width},
                                    {r.x - width, r.y + r.h, r.w + 2 * width, width},
                                    {r.x - width, r.y, width, r.h},
                                    {r.x + r.w, r.y, width, r.h}};
    for (const gfx::PixelRect& side : sides) {
        gfx::UiItem& it = next_item(items, *n);
        it.rect = side;
        it.color = color;
    }
}

}  // namespace

// Starts at the end of the list, after what emit_ui wrote. emit_ui cuts the list back to its own
// count, so an outline lasts one frame and has to be added again after each build.
void SceneView::add_outline(const gfx::PixelRect& r, gfx::Rgba color, float width) {
    std::size_t n = frame_.ui.size();
    outline(frame_.ui, &n, r, color, width);
}

void SceneView::emit_ui(Runtime& rt, int w, int h, std::span<const void* const> held) {
    hits_.clear();
    // These arrays run parallel to ui_, index for index, and covered_items reads them later.
    // ui_hit_ holds an index into hits_, or -1 for an element that takes no press.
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
    // The list is not cleared here: next_item overwrites the old items in place, and the resize at
    // the end cuts off what the last frame had beyond n.
    std::size_t n = 0;
    auto& items = frame_.ui;
    ui_subject_.assign(ui_.size(), 0);
    HudState hud;
    bool hud_read = false;
    for (std::size_t i = 0; i < ui_.size(); ++i) {
        UiEntry& u = ui_[i];
        gfx::PixelRect& rect = ui_rects_[i];
        // A negative width is the mark of a hidden element. Zero is not: a bar that has just begun
        // to fill has width 0 and still counts as shown, and so do its children.
        rect.w = -1;  // hidden
        // alive is tested before obj is touched. A parent stands before its children in ui_, so
        // its rectangle is already this frame's, and hiding it hides the whole subtree.
        const bool shown = u.life->alive && u.obj->active() &&
                           (u.parent < 0 || ui_rects_[u.parent].w >= 0) &&
                           (u.mode < 0 || u.mode == mode);
        if (!shown) {
            u.fill_since = -1;  // shown again, a bar starts empty again
            continue;
        }
        rect = gfx::resolve(u.anchor, u.parent >= 0 ? ui_rects_[u.parent] : window, scale);
        if (u.fill_seconds > 0) {
            // The clock starts on the first frame the bar is shown. With fill_seconds 4, a bar 200
            // wide is 50 wide after one second; the left edge stays put, and children are laid out
            // in the narrowed rectangle.
            if (u.fill_since < 0) u.fill_since = rt.time();
            float t = static_cast<float>(rt.time() - u.fill_since) / u.fill_seconds;
            rect.w *= std::clamp(t, 0.0f, 1.0f);
        }
        // button_parent is the element itself if it is a button, else the nearest button above it,
        // so a label dims together with its button.
        bool dim = u.button_parent >= 0 && !ui_[u.button_parent].button->interactable();
        bool is_held = std::find(held.begin(), held.end(), u.obj) != held.end();

        const void* panel = u.parent >= 0 ? ui_panel_[u.parent] : nullptr;
        const std::size_t hit = hits_.size();
        // The order of the branches decides what an element is to a press: a button first, then a
        // driving control, and a panel only if it is neither. A button that cannot be pressed is
        // still recorded.
        if (u.button) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Button, DriveControl::None,
                             u.button->can_press(), rect, UiHit::AdAction::None, panel, u.host});
        } else if (u.control != DriveControl::None) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Control, u.control, false,
                             rect, UiHit::AdAction::None, panel});
        } else if (u.has_color && u.color.a >= 0.5f && u.image.empty()) {
            // Only the outermost panel of a nest gives its object here, so everything within
            // shares one panel pointer.
            if (!panel) panel = u.obj;
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Panel, DriveControl::None,
                             false, rect, UiHit::AdAction::None, panel});
        }
        ui_panel_[i] = panel;
        if (hits_.size() > hit) ui_hit_[i] = static_cast<int>(hit);

        // A readout shows what the kit's state says now; it draws nothing while there is
        // nothing to say (no reverse gear, no route), but its place stays its own.
        const std::string* text = u.text ? &u.text->text() : nullptr;
        bool readout_shows = true;
        if (u.hud != Hud::None) {
            // Read at most once a frame, and only if some readout is shown. The view direction
            // comes from the frame's camera, which must already be placed.
            if (!hud_read) hud = read_hud(rt, gfx::rotate(frame_.camera.rotation, {0, 0, 1}));
            hud_read = true;
            u.readout.clear();
            switch (u.hud) {
                case Hud::Speed:
                    if (hud.vehicle) u.readout = speed_text(hud.ground_speed);
                    break;
                case Hud::Reverse:
                    if (hud.vehicle && reversing(hud.ground_speed)) u.readout = "R";
                    break;
                case Hud::Objective:
                    u.readout = hud.objective;
                    break;
                case Hud::Route:
                    if (hud.route) u.readout = distance_text(hud.to_finish);
                    break;
                case Hud::Volume:
                    u.readout = std::to_string(host_shown_.volume) + "%";
                    break;
                case Hud::Fullscreen:
                    u.readout = host_shown_.fullscreen ? "ON" : "OFF";
                    break;
                case Hud::None:
                    break;
            }
            text = &u.readout;
            readout_shows = !u.readout.empty();
            // Set even when the readout is empty, so covered_items still guards its place against
            // other elements.
            ui_subject_[i] = 1;
        }
        const bool has_text = text && !text->empty();
        // Leaving here skips only the drawing. The hit was recorded above, so an element with
        // nothing to draw can still take presses.
        if (!readout_shows || (!u.has_color && u.image.empty() && !has_text)) continue;
        ui_drawn_[i] = 1;
        if (has_text && u.hud == Hud::None) ui_subject_[i] = 1;
        if (u.hud == Hud::Route) {
            // The arrow in a square at the left, turned the way to go; the distance beside it.
            gfx::UiItem& bg = next_item(items, n);
            bg.rect = rect;
            bg.color = u.has_color ? u.color : gfx::Rgba{0, 0, 0, 0};
            gfx::UiItem& arrow = next_item(items, n);
            arrow.rect = {rect.x, rect.y, rect.h, rect.h};
            arrow.color = {0, 0, 0, 0};
            arrow.has_image = true;
            arrow.image.assign("pointer");
            arrow.angle = hud.bearing;
            gfx::UiItem& label = next_item(items, n);
            // In a rectangle 200 by 40 the arrow takes the left 40 and the label the next 154,
            // which leaves 6 free at the right. The max keeps a narrow rectangle from giving a
            // negative width.
            label.rect = {rect.x + rect.h, rect.y, std::max(0.0f, rect.w - rect.h * 1.15f), rect.h};
            label.text.assign(*text);
            label.text_size = u.text_size * scale;
            label.text_color = u.text_color;
            label.align = u.align;
            continue;
        }
        gfx::UiItem& it = next_item(items, n);
        it.rect = rect;
        it.color = u.has_color ? u.color : gfx::Rgba{0, 0, 0, 0};
        if (u.shows_mode >= 0 && u.shows_mode == mode) it.color = u.on_color;
        const bool selected = (u.shows_music >= 0 && u.shows_music == music) ||
                              (u.shows_control >= 0 && u.shows_control == chosen);
        if (selected) it.color = u.on_color;
        // Dimming and the held highlight work on the colour picked so far, so they must come after
        // the on_color choices.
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
        // Judged on the unscaled size, so the weight of a text does not change with the window.
        it.bold = u.text_size >= 40;
        // This must stay the last step of the pass: outline adds items, which can move the list
        // and leave the reference it dangling.
        if (selected) outline(items, &n, rect, kSelectedFrame, std::max(2.0f, 3 * scale));
    }
    items.resize(n);
}

}  // namespace slog

namespace slog {

namespace {

// The shared length on an axis is the nearer far edge minus the farther near edge, and it is
// negative when the two are apart. Spans 0 to 100 and 99.6 to 150 share 0.4, which does not count.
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

// Works on the arrays of the last emit_ui. In a result, by names a covering element and ad a
// covering ad; with neither set, the item sticks out of the window and other holds the window.
std::vector<UiCover> SceneView::covered_items() const {
    std::vector<UiCover> out;
    const gfx::PixelRect window{0, 0, static_cast<float>(ui_w_), static_cast<float>(ui_h_)};
    // True if i is an ancestor of j. Children are drawn over their parents on purpose, so such
    // pairs are never reported.
    auto descends = [&](std::size_t j, std::size_t i) {
        for (int p = ui_[j].parent; p >= 0; p = ui_[p].parent)
            if (static_cast<std::size_t>(p) == i) return true;
        return false;
    };
    // For each element, the first panel drawn later that hides it whole (none: past the end).
    std::vector<std::size_t> hidden_at(ui_.size(), ui_.size());
    for (std::size_t j = 0; j < ui_.size() && j < ui_rects_.size(); ++j) {
        if (!ui_drawn_[j]) continue;
        for (std::size_t k = j + 1; k < ui_.size(); ++k)
            if (ui_rects_[k].w >= 0 && !descends(k, j) && ui_hit_[k] >= 0 &&
                hits_[ui_hit_[k]].kind == UiHit::Kind::Panel &&
                contains(ui_rects_[k], ui_rects_[j])) {
                hidden_at[j] = k;
                break;
            }
    }
    for (std::size_t i = 0; i < ui_.size() && i < ui_rects_.size(); ++i) {
        const gfx::PixelRect& rect = ui_rects_[i];
        bool takes = false;
        if (ui_hit_[i] >= 0) {
            const UiHit& h = hits_[ui_hit_[i]];
            takes =
                h.kind == UiHit::Kind::Control || (h.kind == UiHit::Kind::Button && h.pressable);
        }
        // Only what takes a press or shows a text is checked; plain pictures and backgrounds may
        // be covered.
        if (!takes && !ui_subject_[i]) continue;
        if (rect.w <= 0 || rect.h <= 0) continue;
        bool blocked = false;
        UiCover cover;
        // Index order is drawing order, so only later elements can lie on top of this one.
        for (std::size_t j = i + 1; j < ui_.size(); ++j) {
            if (ui_rects_[j].w < 0 || descends(j, i)) continue;
            const bool catches = ui_hit_[j] >= 0 && hits_[ui_hit_[j]].kind == UiHit::Kind::Panel;
            if (!ui_drawn_[j] && !catches) continue;
            if (!overlap(ui_rects_[j], rect)) continue;
            if (catches && contains(ui_rects_[j], rect)) {
                blocked = true;  // under a modal panel: out of reach, not covered
                break;
            }
            // The first cover is kept but the search goes on, since a later panel may still hide
            // the item whole and make it blocked instead.
            if (!cover.by) cover.by = ui_[j].obj, cover.other = ui_rects_[j];
        }
        // A text is not written over a picture or another text drawn before it either (a
        // panel behind it is its background); one hidden by a panel before the text does not
        // count.
        if (!blocked && !cover.by && ui_subject_[i])
            for (std::size_t j = 0; j < i; ++j) {
                // If element 2 is hidden whole by panel 5, hidden_at is 5, and a text at index 8
                // does not clash with it.
                if (!ui_drawn_[j] || hidden_at[j] < i || descends(i, j)) continue;
                if (ui_[j].image.empty() && !ui_subject_[j]) continue;
                if (!overlap(ui_rects_[j], rect)) continue;
                cover.by = ui_[j].obj, cover.other = ui_rects_[j];
                break;
            }
        // The ads SDK draws over the whole of the scene's UI.
        for (const AdCover& ad : ad_covers_) {
            // An ad marked screen that holds the whole item blocks it like a modal panel. Any
            // other overlap is a cover, reported only if none was found before.
            if (blocked || !overlap(ad.rect, rect)) continue;
            if (ad.screen && contains(ad.rect, rect)) {
                blocked = true;
            } else if (!cover.by && !cover.ad) {
                cover.ad = ad.name, cover.other = ad.rect;
            }
        }
        if (blocked) continue;
        cover.item = ui_[i].obj;
        cover.rect = rect;
        if (cover.by || cover.ad) {
            out.push_back(cover);
        } else if (!contains(window, rect)) {
            cover.other = window;
            out.push_back(cover);
        }
    }
    return out;
}

}  // namespace slog
