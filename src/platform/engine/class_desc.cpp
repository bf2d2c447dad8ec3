/*
 * Turns class descriptions into working components and checks the values that scenes give them.
 * ClassRegistry owns the descriptions by name; create() builds a component and stamps it with its
 * description, which call_by_name() later reads to find an operation or sequence. The rest
 * converts and prints field values. A value that cannot be bound throws SceneError through
 * throw_field(), while one outside its Range is logged and replaced by the nearest allowed value.
 */
#include "platform/engine/class_desc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/engine/numbers.h"
#include "platform/engine/runtime.h"

namespace slog {

// ---- class descriptions ----------------------------------------------------------------

const FieldDesc* ClassDesc::field(std::string_view n) const {
    // A linear search in which the first match wins; the result points into the description
    // itself.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const OpDesc* ClassDesc::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}
const SeqDesc* ClassDesc::seq(std::string_view n) const {
    for (auto& s : seqs)
        if (s.name == n) return &s;
    return nullptr;
}

std::unique_ptr<Component> ClassDesc::create(Pool* pool) const {
    auto c = make(pool);
    // A raw pointer back to this description, which must therefore outlive the component.
    c->desc_ = this;
    for (auto& f : fields) f.set_label(*c);
    return c;
}

ClassDesc::HookCall ClassDesc::virtual_hook_call(BehaviourHook hook) {
    switch (hook) {
        case kHookFixed:
            return [](Behaviour& b) { b.fixed_update(); };
        case kHookUpdate:
            return [](Behaviour& b) { b.update(); };
        case kHookLate:
            return [](Behaviour& b) { b.late_update(); };
        default:
            return nullptr;  // the pause hook takes an argument and is called by itself
    }
}

ClassDesc::HookCall ClassDesc::hook_call(const Behaviour& b, BehaviourHook hook) const {
    // A class derived from this one but made with this description keeps its own overrides.
    if (hook < kHookAppPause && direct[hook] && type && typeid(b) == *type) return direct[hook];
    return virtual_hook_call(hook);
}

// The distance in bytes from b to its first reference slot, worked out once per description. A
// slot 72 bytes in gives 72; one 70000 bytes in does not fit 16 bits and gives 0, as does a class
// with no such field.
uint16_t ClassDesc::ref_ahead(const Behaviour& b) const {
    int32_t at = ref_ahead_.load(std::memory_order_relaxed);
    // Negative means not worked out yet; 0 is a valid cached result.
    if (at >= 0) return static_cast<uint16_t>(at);
    at = 0;
    for (const FieldDesc& f : fields) {
        if (!f.ref_slot) continue;
        auto off = static_cast<const char*>(f.ref_slot(b)) - reinterpret_cast<const char*>(&b);
        at = off > 0 && off <= UINT16_MAX ? static_cast<int32_t>(off) : 0;
        break;
    }
    // Runtimes on other threads find the same figure.
    ref_ahead_.store(at, std::memory_order_relaxed);
    // Relaxed order is enough, since the number refers to no other data and threads that race here
    // store the same one.
    return static_cast<uint16_t>(at);
}

ClassDesc& ClassRegistry::add(std::string name) {
    auto d = std::make_unique<ClassDesc>();
    d->name = name;
    auto& ref = *d;
    // Adding a name again destroys the earlier description, along with whatever still points at
    // it. The returned reference stays good as other names are added, because the description is
    // on the heap.
    classes_[std::move(name)] = std::move(d);
    return ref;
}

const ClassDesc* ClassRegistry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

void call_by_name(Component& c, std::string_view name, std::optional<int> arg) {
    const ClassDesc* d = c.desc();
    std::string cls = d ? d->name : std::string("component");
    if (d) {
        // An operation wins over a sequence of the same name. A missing argument is passed as 0,
        // and a sequence ignores the argument.
        if (const OpDesc* op = d->op(name)) {
            op->call(c, arg.value_or(0));
            return;
        }
        if (d->seq(name)) {
            auto* b = dynamic_cast<Behaviour*>(&c);
            if (b) {
                b->start_sequence(name);
                return;
            }
        }
    }
    throw SceneError(cls + " has no operation '" + std::string(name) + "'");
}

void throw_field(const std::string& what) {
    throw SceneError(what);
}

std::string fmt_field_number(double d) {
    return shortest_general(d);  // shortest exact: "1e+19"
}

float float_field(double d) {
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    // 1e39 is refused too, as the largest float is about 3.4e38.
    if (!(std::abs(d) <= std::numeric_limits<float>::max()))
        throw_field("number " + fmt_field_number(d) + " is beyond the range of a float");
    return static_cast<float>(d);
}

// ---- ranges ----------------------------------------------------------------------------

namespace {

// A value that came from a float prints as that float ("1e+20", not its double expansion).
// Plain digits for whole numbers below 1e15 and for others from 0.0001 up ("16777217", "0.05"),
// else an exponent ("1e+20", "1e-07"). A value that came from a float prints as that float
// ("1e+20", not its double's digits).
std::string fmt_range_number(double d) {
    double a = std::abs(d);
    bool plain = a < 1e15 && (a == std::trunc(a) || (a >= 1e-4 && a < 1e7));
    // The range test must come first: converting a double beyond a float's range is undefined.
    bool from_float =
        a <= std::numeric_limits<float>::max() && static_cast<double>(static_cast<float>(d)) == d;
    if (plain) return from_float ? shortest_fixed(static_cast<float>(d)) : shortest_fixed(d);
    if (!from_float || !std::isfinite(d)) return shortest_general(d);
    // The fewest significant digits that read back as the same float.
    char buf[32];
    // Nine significant digits are enough to bring back any float, so buf ends with a match. For
    // the float nearest 1e20, one digit gives "1e+20" and the loop stops at once.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtof(buf, nullptr) == static_cast<float>(d)) break;
    }
    return buf;
}

std::string with_unit(double d, std::string_view unit) {
    std::string s = fmt_range_number(d);
    if (!unit.empty()) s.append(" ").append(unit);
    return s;
}

}  // namespace

// The unit follows the upper bound only: a whole range of 1 to 10 with unit "s" reads "a whole
// number from 1 to 10 s".
std::string Range::text() const {
    return std::string(whole ? "a whole number " : "") + "from " + fmt_range_number(lo) + " to " +
           with_unit(hi, unit);
}

std::string Range::refuse(double v) const {
    return with_unit(v, unit) + " is out of range: " + text();
}

float in_range_or_nearest(const Range& r, float v, const Component& c, std::string_view field) {
    if (r.holds(v)) return v;
    auto near = static_cast<float>(r.nearest(v));
    // Truncates towards zero rather than rounding: 2.7 becomes 2 and -2.7 becomes -2.
    if (r.whole) near = std::trunc(near);
    c.runtime().log_error(c.object().path() + " " + std::string(field) + ": " + r.refuse(v) +
                          "; set to " + fmt_range_number(near));
    return near;
}

Object& bind_object(const Value& v, Binder& b) {
    // Null is refused here like any other value that is not a string, so a caller that allows null
    // must deal with it first.
    if (!v.is_string())
        throw_field(std::string("expected an object path or null, found ") + v.kind());
    Object* o = b.find(v.as_string());
    if (!o) throw_field("no object '" + std::string(v.as_string()) + "'");
    return *o;
}

std::string show_object(const Object* o, bool alive) {
    if (!o) return "none";
    // The path is read even when alive is false, so o must still point to a readable object.
    return o->path() + (alive ? "" : " (destroyed)");
}

template <class T>
std::string FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>>::show(const T& v) {
    // Bool is tested first because it also counts as an integral type and would print as 0 or 1.
    if constexpr (std::is_same_v<T, bool>)
        return fmt_bool(v);
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(v);
    else
        return fmt_num(v);
}
// The body of show() is visible only in this source file, so a further arithmetic field type needs
// its own line here to link.
template struct FieldTraits<bool>;
template struct FieldTraits<int>;
template struct FieldTraits<float>;
template struct FieldTraits<double>;

void FieldTraits<Vec3>::bind(Vec3& out, const Value& v, Binder&) {
    if (!v.is_array() || v.as_array().size() != 3)
        throw_field(std::string("expected [x, y, z], found ") + v.kind());
    float f[3];
    for (int i = 0; i < 3; ++i) {
        auto& e = v.as_array()[i];
        if (!e.is_number()) throw_field("expected [x, y, z] of numbers");
        f[i] = float_field(e.as_number());
    }
    // Assigned after all three numbers have passed, so a bad element leaves out unchanged.
    out = {f[0], f[1], f[2]};
}
std::string FieldTraits<Vec3>::show(const Vec3& v) {
    return "[" + fmt_num(v.x) + ", " + fmt_num(v.y) + ", " + fmt_num(v.z) + "]";
}

}  // namespace slog
