/*
 * Works out what a pointer press lands on and turns held controls, keys and tilt into driving
 * input. The search functions take the hits in draw order and treat the later of two overlapping
 * rectangles as the one on top. PointerInput remembers for each pointer what it went down on:
 * handle() updates that from events, controls() reads it as driving input, and take_frame() hands
 * over the press edges and mouse movement and clears them. Remembered targets are kept as keys,
 * because an index means something in one list of hits alone.
 */
#include "host/window/ui_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace slog {

namespace {

bool inside(const gfx::PixelRect& r, float x, float y) {
    // The right and bottom edges are left out, so a point on the border of two touching rectangles
    // belongs to one of them, and an empty rectangle contains nothing.
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

const UiHit* find_key(std::span<const UiHit> hits, const void* key) {
    for (const UiHit& h : hits)
        if (h.key == key) return &h;
    return nullptr;
}

}  // namespace

int hit_test(std::span<const UiHit> hits, float x, float y) {
    // The test comes before the decrement, so the unsigned index stops after 0 without wrapping,
    // and an empty list falls straight through to -1.
    for (std::size_t i = hits.size(); i-- > 0;)
        if (inside(hits[i].rect, x, y)) return static_cast<int>(i);
    return -1;
}

bool reachable(std::span<const UiHit> hits, std::size_t i) {
    if (i >= hits.size()) return false;
    const gfx::PixelRect& r = hits[i].rect;
    if (r.w <= 0 || r.h <= 0) return false;
    // The centre alone decides: a button covered everywhere but there still counts, and one
    // covered just at its centre does not.
    return hit_test(hits, r.x + r.w * 0.5f, r.y + r.h * 0.5f) == static_cast<int>(i);
}

int find_button(std::span<const UiHit> hits, std::span<const std::string_view> words,
                const void* panel, bool any_panel) {
    auto starts = [](const std::string& name, std::string_view word) {
        if (name.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[i])) !=
                std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    };
    // The words are the outer loop, so an earlier word wins even when a button matching a later
    // word is drawn above it.
    for (std::string_view word : words)
        for (std::size_t i = hits.size(); i-- > 0;)
            if (hits[i].kind == UiHit::Kind::Button && hits[i].pressable && hits[i].name &&
                (any_panel || hits[i].panel == panel) && starts(*hits[i].name, word) &&
                reachable(hits, i))
                return static_cast<int>(i);
    return -1;
}

const void* top_panel(std::span<const UiHit> hits) {
    const void* top = nullptr;
    std::size_t top_at = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const UiHit& h = hits[i];
        if (h.kind != UiHit::Kind::Button || !h.pressable || !h.panel || !reachable(hits, i))
            continue;
        // Panels are ranked by the position of their own entry in the hits, not by that of the
        // button. A panel whose key has no entry cannot become the top one.
        for (std::size_t k = 0; k < hits.size(); ++k)
            if (hits[k].key == h.panel && (!top || k > top_at)) top = h.panel, top_at = k;
    }
    return top;
}

int back_button(std::span<const UiHit> hits) {
    const void* top = top_panel(hits);
    // A null panel with `any_panel` false admits just the buttons that belong to no panel.
    if (!top) return find_button(hits, kScreenBackWords, nullptr, false);
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].panel == top && hits[i].ad_action == UiHit::AdAction::CloseAd &&
            reachable(hits, i))
            return static_cast<int>(i);
    return find_button(hits, kPanelBackWords, top, false);
}

int PointerInput::handle(const gfx::PointerEvent& e, std::span<const UiHit> hits) {
    // The id indexes ptrs_, so anything outside 0 to 10 is dropped before it is used.
    if (e.id < 0 || e.id >= kPointers) return -1;
    Pointer& p = ptrs_[e.id];
    using K = gfx::PointerEvent::Kind;
    int pressed = -1;
    switch (e.kind) {
        case K::Down: {
            if (p.down) break;  // a repeated down without an up: keep the first
            p = Pointer{};
            p.down = true;
            p.x = e.x, p.y = e.y;
            // The down edge belongs to the first pointer and the up edge to the last: a second
            // finger landing and lifting while the first stays down raises neither.
            if (down_count_++ == 0) went_down_ = true;
            int hit = hit_test(hits, e.x, e.y);
            // A press on the world drags. A press on a hit that is neither a control nor a button
            // sets none of the three targets, so it is swallowed.
            if (hit < 0) {
                p.drags = true;
            } else if (hits[hit].kind == UiHit::Kind::Control) {
                p.control = hits[hit].key;
                p.kind = hits[hit].control;
            } else if (hits[hit].kind == UiHit::Kind::Button) {
                p.button = hits[hit].key;
            }
            break;
        }
        case K::Move: {
            // Taken before the stored position is overwritten; the press stored the starting
            // point, so the first move counts from there.
            float dx = e.x - p.x;
            p.x = e.x, p.y = e.y;
            if (!p.down || !p.drags) break;
            // Only the first dragging pointer moves the axis, as a single mouse would.
            for (int i = 0; i < kPointers; ++i) {
                if (ptrs_[i].down && ptrs_[i].drags) {
                    if (i == e.id) mouse_x_ += dx * kMouseAxisPerPixel;
                    break;
                }
            }
            break;
        }
        case K::Up: {
            // An up without a matching down must not reach the decrement below, or down_count_
            // would drift away from the pointers really held.
            if (!p.down) break;
            p.x = e.x, p.y = e.y;
            if (p.button) {
                int hit = hit_test(hits, e.x, e.y);
                // The hits may have been rebuilt since the press, so the keys are compared. The
                // click is then returned if the button is pressable now, and kept for
                // take_locked_click() if not.
                if (hit >= 0 && hits[hit].key == p.button && hits[hit].kind == UiHit::Kind::Button)
                    (hits[hit].pressable ? pressed : locked_) = hit;
            }
            p = Pointer{};
            if (--down_count_ == 0) went_up_ = true;
            break;
        }
    }
    return pressed;
}

// Sums what every held control asks for, so gas and brake together give throttle 0 with `brake`
// set. It also rebuilds the list that held_keys() returns, with at most one entry per pointer,
// which is why held_ cannot overflow.
DriveInput PointerInput::controls(std::span<const UiHit> hits) {
    DriveInput d;
    held_count_ = 0;
    for (Pointer& p : ptrs_) {
        if (!p.down || !p.control) continue;
        const UiHit* h = find_key(hits, p.control);
        if (!h) {
            p.control = nullptr;  // hidden: the finger is on nothing now
            continue;
        }
        held_[held_count_++] = p.control;
        switch (p.kind) {
            case DriveControl::Gas:
                d.throttle += 1;
                break;
            case DriveControl::Brake:
                d.throttle -= 1;
                d.brake = true;
                break;
            case DriveControl::Handbrake:
                d.brake = true;
                break;
            case DriveControl::Left:
                d.steer -= 1;
                break;
            case DriveControl::Right:
                d.steer += 1;
                break;
            case DriveControl::Wheel: {
                // The minimum of 1 avoids dividing by zero on a very narrow wheel. For a wheel at
                // x = 100 that is 200 wide, a finger at 250 gives (250 - 200) / 100 = 0.5.
                float half = std::max(1.0f, h->rect.w * 0.5f);
                d.steer += std::clamp((p.x - (h->rect.x + half)) / half, -1.0f, 1.0f);
                break;
            }
            case DriveControl::None:
                break;
        }
    }
    d.throttle = std::clamp(d.throttle, -1.0f, 1.0f);
    d.steer = std::clamp(d.steer, -1.0f, 1.0f);
    return d;
}

std::span<const void* const> PointerInput::held_keys() const {
    return {held_.data(), static_cast<std::size_t>(held_count_)};
}

PointerInput::Frame PointerInput::take_frame() {
    // The edges are copied before they are cleared. A tap that starts and ends between two calls
    // still reports both `down` and `up`, with `held` false.
    Frame f{down_count_ > 0, went_down_, went_up_, mouse_x_};
    went_down_ = went_up_ = false;
    mouse_x_ = 0;
    return f;
}

void PointerInput::release_all() {
    bool any = down_count_ > 0;
    ptrs_ = {};
    held_count_ = 0;
    down_count_ = 0;
    mouse_x_ = 0;
    // Reported so that a press already announced gets its release. Fingers still on the glass are
    // forgotten, and their later moves and ups are ignored because `down` is false.
    if (any) went_up_ = true;
}

ShownControls shown_controls(std::span<const UiHit> hits) {
    ShownControls c;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].kind != UiHit::Kind::Control || !reachable(hits, i)) continue;
        c.any = true;
        int* slot = nullptr;
        switch (hits[i].control) {
            case DriveControl::Gas:
                slot = &c.gas;
                break;
            case DriveControl::Brake:
                slot = &c.brake;
                break;
            case DriveControl::Handbrake:
                slot = &c.handbrake;
                break;
            case DriveControl::Left:
                slot = &c.left;
                break;
            case DriveControl::Right:
                slot = &c.right;
                break;
            case DriveControl::Wheel:
                slot = &c.wheel;
                break;
            case DriveControl::None:
                break;
        }
        // The first reachable control of a kind keeps the slot; later ones of that kind change
        // nothing.
        if (slot && *slot < 0) *slot = static_cast<int>(i);
    }
    return c;
}

DriveInput keys_through_controls(const DriveInput& wanted, std::span<const UiHit> hits, bool gyro,
                                 float tilt, std::vector<const void*>* worked) {
    const ShownControls c = shown_controls(hits);
    DriveInput d;
    // Both tests for a control and records it as worked. It stands last in each condition below,
    // so a control that was not asked for is not recorded. With no handbrake shown, reversing and
    // braking together record the brake's key twice.
    auto work = [&](int i) {
        if (worked && i >= 0) worked->push_back(hits[i].key);
        return i >= 0;
    };
    if (wanted.throttle > 0 && work(c.gas)) d.throttle = wanted.throttle;
    if (wanted.throttle < 0 && work(c.brake)) d.throttle = wanted.throttle;
    if (wanted.brake && work(c.handbrake >= 0 ? c.handbrake : c.brake)) d.brake = true;
    if (gyro) {
        // Tilt needs some reachable control, of any kind, and marks none as worked; the steering
        // in `wanted` is ignored in this mode.
        if (c.any) d.steer = tilt;
    } else if (wanted.steer < 0 && work(c.left >= 0 ? c.left : c.wheel)) {
        d.steer = wanted.steer;
    } else if (wanted.steer > 0 && work(c.right >= 0 ? c.right : c.wheel)) {
        d.steer = wanted.steer;
    }
    return d;
}

DriveInput combine_drive(const DriveInput& keys, const DriveInput& touch, bool gyro, float tilt) {
    DriveInput d;
    d.throttle = std::clamp(keys.throttle + touch.throttle, -1.0f, 1.0f);
    // Touch steering is added in both modes. The clamp follows the sum, so 0.7 from keys and 0.6
    // from touch end at 1, while full left and full right cancel out.
    float steer = (gyro ? tilt : keys.steer) + touch.steer;
    d.steer = std::clamp(steer, -1.0f, 1.0f);
    d.brake = keys.brake || touch.brake;
    return d;
}

float tilt_from_gravity(float ax, float ay) {
    if (ax == 0 && ay == 0) return 0;  // free fall, or no reading: level
    // The factor is degrees per radian. Held level, (0, 9.81) gives 0; a reading of (-4.90, 8.49)
    // gives 30, a lean to the right.
    return std::atan2(-ax, ay) * 57.2957795f;
}

// The inverse of tilt_from_gravity(): 30 degrees gives about (-4.90, 8.49), which that function
// turns back into 30.
void gravity_from_tilt(float degrees, float* ax, float* ay) {
    constexpr float kGravity = 9.80665f;
    float r = degrees / 57.2957795f;
    *ax = -std::sin(r) * kGravity;
    *ay = std::cos(r) * kGravity;
}

float tilt_steer(float degrees) {
    // Half of the full-lock angle, 15 degrees, steers 0.5; leaning past 30 adds nothing.
    return std::clamp(degrees / kTiltFullLock, -1.0f, 1.0f);
}

float follow_tilt(float tilt, float target, float dt, float rate) {
    // A negative dt counts as no time. At rate 3 and dt 0.1 the step is 0.3, so 0 moves to 0.3
    // towards a target of 1, and 0.9 stops at 1 because of the limits below.
    float step = std::max(0.0f, dt) * rate;
    if (tilt < target) return std::min(target, tilt + step);
    return std::max(target, tilt - step);
}

}  // namespace slog
