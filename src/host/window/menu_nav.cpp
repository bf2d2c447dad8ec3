/*
 * Chooses which button a key or pad press acts on, working only from the hit rectangles of a laid
 * out frame. The free functions filter the list to one layer and pick a button by reading order or
 * by direction; MenuFocus keeps that choice from frame to frame. It remembers the button by key
 * and object life rather than by index, since indices belong to one hit list. Moving and
 * confirming both refresh the focus against the given hits first, so a stale choice is never acted
 * on.
 */
#include "host/window/menu_nav.h"

#include <cmath>

#include "platform/engine/object.h"

namespace slog {

namespace {

struct Centre {
    float x, y;
};

Centre centre(const UiHit& h) {
    return {h.rect.x + h.rect.w * 0.5f, h.rect.y + h.rect.h * 0.5f};
}

// a before b in reading order: rows from the top (b's centre within a's height is the same
// row), then left to right.
bool reads_before(const UiHit& a, const UiHit& b) {
    Centre ca = centre(a), cb = centre(b);
    // Checked both ways so the order of the arguments does not matter: a button spanning y 0 to
    // 100 and one spanning 0 to 20 share a row because the small one's centre, 10, lies in the
    // tall one, though 50 is outside the small one.
    bool same_row = (cb.y >= a.rect.y && cb.y < a.rect.y + a.rect.h) ||
                    (ca.y >= b.rect.y && ca.y < b.rect.y + b.rect.h);
    if (!same_row) return ca.y < cb.y;
    return ca.x < cb.x;
}

}  // namespace

bool driving(std::span<const UiHit> hits) {
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].kind == UiHit::Kind::Control && reachable(hits, i)) return true;
    return false;
}

std::vector<int> layer_buttons(std::span<const UiHit> hits, const void* layer) {
    std::vector<int> out;
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].kind == UiHit::Kind::Button && hits[i].pressable && hits[i].panel == layer &&
            reachable(hits, i))
            out.push_back(static_cast<int>(i));
    return out;
}

int first_in_reading_order(std::span<const UiHit> hits, std::span<const int> buttons) {
    int best = -1;
    for (int i : buttons)
        if (best < 0 || reads_before(hits[i], hits[best])) best = i;
    return best;
}

int nearest_in_direction(std::span<const UiHit> hits, std::span<const int> buttons, int from,
                         NavDir d) {
    if (from < 0 || from >= static_cast<int>(hits.size())) return -1;
    const gfx::PixelRect& r = hits[from].rect;
    const Centre c = centre(hits[from]);
    const bool across = d == NavDir::Left || d == NavDir::Right;
    constexpr float kEps = 0.5f;
    // In line: the two rectangles overlap across the direction (its row for left and right, its
    // column for up and down).
    auto in_line = [&](const gfx::PixelRect& q) {
        // Strict comparisons: rectangles that only touch at an edge do not overlap, so they are
        // not in line.
        return across ? q.y < r.y + r.h && r.y < q.y + q.h : q.x < r.x + r.w && r.x < q.x + q.w;
    };
    // How far along the direction a rectangle's near and far edges lie.
    auto near_edge = [&](const gfx::PixelRect& q) {
        // Measured from the leading edge of the starting button, negative when the two overlap
        // along the direction. Going Right from x 10, width 40, to x 60, width 30, the near edge
        // is 60 - 50 = 10 and far_edge gives 90 - 50 = 40.
        switch (d) {
            case NavDir::Right:
                return q.x - (r.x + r.w);
            case NavDir::Left:
                return r.x - (q.x + q.w);
            case NavDir::Down:
                return q.y - (r.y + r.h);
            case NavDir::Up:
                return r.y - (q.y + q.h);
        }
        return 0.0f;
    };
    auto far_edge = [&](const gfx::PixelRect& q) {
        switch (d) {
            case NavDir::Right:
                return q.x + q.w - (r.x + r.w);
            case NavDir::Left:
                return r.x - q.x;
            case NavDir::Down:
                return q.y + q.h - (r.y + r.h);
            case NavDir::Up:
                return r.y - q.y;
        }
        return 0.0f;
    };
    auto dist = [&](int i) {
        Centre o = centre(hits[i]);
        return std::hypot(o.x - c.x, o.y - c.y);
    };
    // A button in line beats one that is not: across always (Right goes along the row, not up
    // to a nearer button diagonally above), up and down unless the other lies wholly nearer.
    auto beats = [&](int a, int b) {
        const gfx::PixelRect &qa = hits[a].rect, &qb = hits[b].rect;
        bool la = in_line(qa), lb = in_line(qb);
        if (la != lb) {
            const gfx::PixelRect& line = la ? qa : qb;
            const gfx::PixelRect& other = la ? qb : qa;
            // For Down, a button in line starting 50 away loses to one out of line ending 30 away,
            // but beats one ending 60 away.
            bool line_wins = across || near_edge(line) < far_edge(other);
            return la == line_wins;
        }
        float da = dist(a), db = dist(b);
        if (da < db - kEps) return true;
        if (da > db + kEps) return false;
        return reads_before(hits[a], hits[b]);
    };
    int best = -1;
    for (int i : buttons) {
        if (i == from) continue;
        Centre o = centre(hits[i]);
        float dx = o.x - c.x, dy = o.y - c.y;
        // Strictly that way: a button level with this one is neither above nor below it.
        bool ahead = (d == NavDir::Right && dx > kEps) || (d == NavDir::Left && dx < -kEps) ||
                     (d == NavDir::Down && dy > kEps) || (d == NavDir::Up && dy < -kEps);
        if (ahead && (best < 0 || beats(i, best))) best = i;
    }
    return best;
}

int start_button(std::span<const UiHit> hits) {
    static constexpr std::string_view kResume[] = {"Resume"};
    static constexpr std::string_view kPause[] = {"Pause"};
    // An open panel limits the search to itself; Pause is asked for only when no panel is open.
    if (const void* top = top_panel(hits)) return find_button(hits, kResume, top, false);
    return find_button(hits, kPause, nullptr, false);
}

int focus_pause_button(std::span<const UiHit> hits) {
    static constexpr std::string_view kPause[] = {"Pause"};
    if (top_panel(hits)) return -1;
    return find_button(hits, kPause, nullptr, false);
}

// ---- the focus ---------------------------------------------------------------------------

MenuFocus::MenuFocus() = default;
MenuFocus::~MenuFocus() = default;

// Both the key and the life must match; a hit without an object matches only if the focus was
// taken without one.
bool MenuFocus::holds(const UiHit& h) const {
    if (!key_ || h.key != key_) return false;
    return h.object ? h.object->life().get() == life_.get() : !life_;
}

void MenuFocus::focus(std::span<const UiHit> hits, int i) {
    key_ = i >= 0 ? hits[i].key : nullptr;
    life_ = i >= 0 && hits[i].object ? hits[i].object->life() : nullptr;
}

void MenuFocus::update(std::span<const UiHit> hits) {
    if (driving(hits)) {
        // Forgetting the layer makes the next menu open on its first button, even if its layer
        // pointer equals the last one.
        has_layer_ = false;
        focus(hits, -1);
        return;
    }
    const void* layer = top_panel(hits);
    std::vector<int> buttons = layer_buttons(hits, layer);
    bool kept = has_layer_ && layer == layer_;
    if (kept) {
        kept = false;
        // Only the layer's current buttons count, so a focused button that stopped being pressable
        // or reachable loses the focus.
        for (int i : buttons) kept = kept || holds(hits[i]);
    }
    if (!kept) focus(hits, first_in_reading_order(hits, buttons));
    has_layer_ = true;
    layer_ = layer;
}

int MenuFocus::focused(std::span<const UiHit> hits) const {
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (holds(hits[i])) return static_cast<int>(i);
    return -1;
}

void MenuFocus::move(std::span<const UiHit> hits, NavDir d) {
    // Refreshes first because layer_ and the focus may date from an earlier frame; layer_buttons
    // below relies on layer_.
    update(hits);
    if (!ring_) {
        ring_ = true;
        return;
    }
    int from = focused(hits);
    if (from < 0) return;
    std::vector<int> buttons = layer_buttons(hits, layer_);
    if (int to = nearest_in_direction(hits, buttons, from, d); to >= 0) focus(hits, to);
}

int MenuFocus::confirm(std::span<const UiHit> hits) {
    update(hits);
    if (!ring_) {
        ring_ = true;
        return -1;
    }
    return focused(hits);
}

void MenuFocus::reset() {
    has_layer_ = false;
    layer_ = nullptr;
    // Index -1 never reads the span, so an empty one will do; it also lets go of the held life.
    // The ring keeps its state.
    focus({}, -1);
}

}  // namespace slog
