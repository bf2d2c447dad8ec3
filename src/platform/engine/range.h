#pragma once
// The range of a physical value, declared once beside its field with its unit. The scene loader
// and `check` refuse a scene value outside it (a scene error naming the field, the value and
// the range); game code that sets the value at run time gets the nearest value in range and one
// error line.
#include <cmath>
#include <string>
#include <string_view>

namespace slog {

class Component;

struct Range {
    double lo, hi;
    std::string_view unit;  // "kg", "m", "1/s"; empty for a plain number
    bool whole = false;     // whole numbers only

    // Inline: the loader asks it of every number of a terrain's roads and of most fields.
    bool holds(double v) const {
        if (whole) return v >= lo && v <= hi && v == std::trunc(v);
        // Fields are floats: the ends count as the floats nearest them, so a scene's 0.01 (a
        // float a little below 0.01) lies in a range that starts at 0.01.
        return v >= static_cast<float>(lo) && v <= static_cast<float>(hi);
    }
    // The nearest value in range; NaN gives `lo`.
    double nearest(double v) const { return v >= lo ? (v <= hi ? v : hi) : lo; }
    // "from 100 to 100000 kg"
    std::string text() const;
    // "1e+20 kg is out of range: from 100 to 100000 kg"
    std::string refuse(double v) const;
};

// A value game code set on component `c`: itself when in range, else the nearest value in range,
// with one error line naming the object and `field` ("RigidBody.drag").
float in_range_or_nearest(const Range& r, float v, const Component& c, std::string_view field);
// Checked on every body and vehicle each physics step: the common case stays inline.
inline float in_range(const Range& r, float v, const Component& c, std::string_view field) {
    // As Range::holds for a float: its ends count as the floats nearest them.
    if (!r.whole && v >= static_cast<float>(r.lo) && v <= static_cast<float>(r.hi)) return v;
    return in_range_or_nearest(r, v, c, field);
}

}  // namespace slog
