#pragma once
// Class descriptions: each component class lists its fields (bound by name from scene files),
// its public operations (for buttons, zone events, delayed calls and scripts) and its named
// sequences. One table serves the loader, the dispatch by name, `check` and the runner.
#include <atomic>
#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/object.h"
#include "platform/engine/range.h"

namespace slog {

// Resolves object paths of the scene being loaded ("Canvas/UI101").
struct Binder {
    virtual ~Binder() = default;
    virtual Object* find(std::string_view path) = 0;
};
using Remap = std::function<Object*(Object*)>;

struct FieldDesc {
    std::string name;
    std::string label;  // "Class.field", named by scene errors
    std::function<void(Component&, const Value&, Binder&)> bind;
    std::function<std::string(const Component&)> show;
    std::function<void(Component&)> set_label;
    std::function<void(Component&, const Remap&)> remap;
    // The object a reference field points to; `index` picks a list entry (-1 for a single ref).
    // Null when the field holds no object there.
    std::function<Object*(const Component&, int index)> object_at;
    // For a single reference: where in the component its pointer is kept (the frame fetches
    // what it points to ahead of the hook that reads it). Null for other fields.
    std::function<const void*(const Component&)> ref_slot;
    // A number (or each number of a point, or of a list of them) that must lie in this range.
    std::optional<Range> range;
    // A string field naming a sound clip (a file in the sounds folder).
    bool names_clip = false;
};

struct OpDesc {
    std::string name;
    bool takes_int = false;
    std::function<void(Component&, int)> call;
};

struct SeqDesc {
    std::string name;
    std::function<Seq(Component&)> make;
};

struct ClassDesc {
    std::string name;
    std::function<std::unique_ptr<Component>(Pool*)> make;
    // Lists, for addresses that stay put as members are added (a field's bind keeps its label's
    // address): an empty list allocates nothing, where each empty deque took two blocks, and
    // most of the game's two hundred classes have no operations or sequences.
    std::list<FieldDesc> fields;
    std::list<OpDesc> ops;
    std::list<SeqDesc> seqs;

    const FieldDesc* field(std::string_view n) const;
    const OpDesc* op(std::string_view n) const;
    const SeqDesc* seq(std::string_view n) const;
    // A new instance with its field labels set, in `pool` (or the global heap).
    std::unique_ptr<Component> create(Pool* pool = nullptr) const;
    // Where behaviour `b` of this class keeps the pointer of its first single reference, in
    // bytes from `b` (0: it has none): a hook's first read is most often that reference's
    // object, which the frame fetches ahead. The same for every instance, so it is found once.
    uint16_t ref_ahead(const Behaviour& b) const;
    // What the frame calls for a per-frame hook (fixed, update, late) of behaviour `b`: this
    // class's own override, called directly, when `b` is exactly this class; otherwise a call
    // through the vtable.
    using HookCall = void (*)(Behaviour&);
    HookCall hook_call(const Behaviour& b, BehaviourHook hook) const;
    static HookCall virtual_hook_call(BehaviourHook hook);
    // Set by register_class for a behaviour class.
    const std::type_info* type = nullptr;
    HookCall direct[kHookAppPause] = {};

  private:
    mutable std::atomic<int32_t> ref_ahead_{-1};  // -1 until the first behaviour attaches
};

class ClassRegistry {
  public:
    ClassDesc& add(std::string name);
    const ClassDesc* find(std::string_view name) const;
    const std::map<std::string, std::unique_ptr<ClassDesc>, std::less<>>& all() const {
        return classes_;
    }

  private:
    std::map<std::string, std::unique_ptr<ClassDesc>, std::less<>> classes_;
};

// Runs operation or sequence `name` of component `c`: operations first, then sequences.
// Throws SceneError when the class has neither.
void call_by_name(Component& c, std::string_view name, std::optional<int> arg = std::nullopt);

// ---- field conversion ------------------------------------------------------------------

[[noreturn]] void throw_field(const std::string& what);
// A number for a float field; beyond the float's range is an error, not infinity.
float float_field(double d);
std::string fmt_field_number(double d);
Object& bind_object(const Value& v, Binder& b);  // throws on unknown path
std::string show_object(const Object* o, bool alive);

template <class T, class = void>
struct FieldTraits;

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static void bind(T& out, const Value& v, Binder&) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_bool()) throw_field(std::string("expected true or false, found ") + v.kind());
            out = v.as_bool();
        } else {
            if (!v.is_number()) throw_field(std::string("expected a number, found ") + v.kind());
            double d = v.as_number();
            if constexpr (std::is_integral_v<T>) {
                // Range first: converting a number beyond the integer's range is undefined.
                if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d))
                    throw_field("expected a whole number from -2147483648 to 2147483647, found " +
                                fmt_field_number(d));
                out = static_cast<T>(d);
            } else if constexpr (std::is_same_v<T, float>) {
                out = float_field(d);
            } else {
                out = static_cast<T>(d);
            }
        }
    }
    static std::string show(const T& v);
    static void remap(T&, const Remap&) {}
    static void label(T&, const std::string*) {}
};

// Which object a field value points to, for script targets and scene listings.
template <class T>
struct FieldTarget {
    static Object* at(const T&, int) { return nullptr; }
};

template <>
struct FieldTraits<std::string> {
    static void bind(std::string& out, const Value& v, Binder&) {
        if (!v.is_string()) throw_field(std::string("expected a string, found ") + v.kind());
        out = v.as_string();
    }
    static std::string show(const std::string& v) { return "\"" + v + "\""; }
    static void remap(std::string&, const Remap&) {}
    static void label(std::string&, const std::string*) {}
};

template <>
struct FieldTraits<Vec3> {
    static void bind(Vec3& out, const Value& v, Binder&);
    static std::string show(const Vec3& v);
    static void remap(Vec3&, const Remap&) {}
    static void label(Vec3&, const std::string*) {}
};

template <class T>
struct FieldTraits<Ref<T>> {
    static void bind(Ref<T>& out, const Value& v, Binder& b) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        Object& o = bind_object(v, b);
        if constexpr (std::is_same_v<T, Object>) {
            out = Ref<Object>(&o, o.life());
        } else {
            T* c = o.get<T>();
            if (!c)
                throw_field("object '" + std::string(v.as_string()) +
                            "' has no component of that type");
            out = Ref<T>(c, o.life());
        }
    }
    static Object* target(const Ref<T>& r) {
        if constexpr (std::is_same_v<T, Object>)
            return r.raw();
        else
            return r.raw() ? &r.raw()->object() : nullptr;
    }
    static std::string show(const Ref<T>& r) { return show_object(target(r), r.present()); }
    static void remap(Ref<T>& r, const Remap& m) {
        Object* t = target(r);
        if (!t) return;
        Object* n = m(t);
        if (n == t) return;
        if constexpr (std::is_same_v<T, Object>)
            r = Ref<Object>(n, n->life());
        else
            r = Ref<T>(n->get<T>(), n->life());
    }
    static void label(Ref<T>& r, const std::string* l) { r.set_label(l); }
};

template <class T>
struct FieldTraits<RefList<T>> {
    static void bind(RefList<T>& out, const Value& v, Binder& b) {
        if (!v.is_array()) throw_field(std::string("expected a list, found ") + v.kind());
        out.refs().clear();
        out.refs().reserve(v.as_array().size());
        std::size_t i = 0;
        for (auto& e : v.as_array()) {
            Ref<T> r;
            try {
                FieldTraits<Ref<T>>::bind(r, e, b);
            } catch (const SceneError& err) {
                throw_field("[" + std::to_string(i) + "]: " + err.what());
            }
            out.push_back(std::move(r));
            ++i;
        }
    }
    static std::string show(const RefList<T>& l) {
        std::string s = "[";
        for (std::size_t i = 0; i < l.size(); ++i)
            s += (i ? ", " : "") + FieldTraits<Ref<T>>::show(l.refs()[i]);
        return s + "]";
    }
    static void remap(RefList<T>& l, const Remap& m) {
        for (auto& r : l.refs()) FieldTraits<Ref<T>>::remap(r, m);
    }
    static void label(RefList<T>& l, const std::string* lab) { l.set_label(lab); }
};

template <class T>
struct FieldTraits<List<T>> {
    static void bind(List<T>& out, const Value& v, Binder& b) {
        if (!v.is_array()) throw_field(std::string("expected a list, found ") + v.kind());
        out.items().clear();
        out.items().reserve(v.as_array().size());
        std::size_t i = 0;
        for (auto& e : v.as_array()) {
            T t{};
            try {
                FieldTraits<T>::bind(t, e, b);
            } catch (const SceneError& err) {
                throw_field("[" + std::to_string(i) + "]: " + err.what());
            }
            out.items().push_back(std::move(t));
            ++i;
        }
    }
    static std::string show(const List<T>& l) {
        std::string s = "[";
        for (std::size_t i = 0; i < l.size(); ++i)
            s += (i ? ", " : "") + FieldTraits<T>::show(l.items()[i]);
        return s + "]";
    }
    static void remap(List<T>& l, const Remap& m) {
        for (auto& e : l.items()) FieldTraits<T>::remap(e, m);
    }
    static void label(List<T>& l, const std::string* lab) { l.set_label(lab); }
};

template <class T>
struct RefSlot {
    static constexpr bool kIsRef = false;
    static const void* at(const T&) { return nullptr; }
};
template <class T>
struct RefSlot<Ref<T>> {
    static constexpr bool kIsRef = true;
    static const void* at(const Ref<T>& r) { return r.raw_slot(); }
};

template <class T>
struct FieldTarget<Ref<T>> {
    static Object* at(const Ref<T>& r, int index) {
        return index < 0 && r.present() ? FieldTraits<Ref<T>>::target(r) : nullptr;
    }
};
template <class T>
struct FieldTarget<RefList<T>> {
    static Object* at(const RefList<T>& l, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= l.size()) return nullptr;
        auto& r = l.refs()[index];
        return r.present() ? FieldTraits<Ref<T>>::target(r) : nullptr;
    }
};

// Whether a field's value lies in its range: empty when it does, else what is wrong.
template <class T, class = void>
struct RangeTraits;

template <class T>
struct RangeTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static std::string check(const T& v, const Range& r) {
        return r.holds(static_cast<double>(v)) ? std::string() : r.refuse(static_cast<double>(v));
    }
};

template <>
struct RangeTraits<Vec3> {
    static std::string check(const Vec3& v, const Range& r) {
        const char* axis[] = {"x", "y", "z"};
        float f[] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i)
            if (!r.holds(f[i])) return std::string(axis[i]) + " " + r.refuse(f[i]);
        return {};
    }
};

template <class T>
struct RangeTraits<List<T>> {
    static std::string check(const List<T>& l, const Range& r) {
        for (std::size_t i = 0; i < l.size(); ++i)
            if (auto bad = RangeTraits<T>::check(l.items()[i], r); !bad.empty())
                return "[" + std::to_string(i) + "]: " + bad;
        return {};
    }
};

template <class T>
class ClassBuilder {
  public:
    explicit ClassBuilder(ClassDesc& d) : d_(d) {}

    template <class M>
    ClassBuilder& field(std::string name, M T::*member) {
        FieldDesc& f = d_.fields.emplace_back();
        f.label = d_.name + "." + name;
        f.name = std::move(name);
        const std::string* label = &f.label;
        f.bind = [member, label](Component& c, const Value& v, Binder& b) {
            try {
                FieldTraits<M>::bind(static_cast<T&>(c).*member, v, b);
            } catch (const SceneError& e) {
                throw SceneError("field " + *label + ": " + e.what());
            }
        };
        f.show = [member](const Component& c) {
            return FieldTraits<M>::show(static_cast<const T&>(c).*member);
        };
        f.set_label = [member, label](Component& c) {
            FieldTraits<M>::label(static_cast<T&>(c).*member, label);
        };
        f.remap = [member](Component& c, const Remap& m) {
            FieldTraits<M>::remap(static_cast<T&>(c).*member, m);
        };
        f.object_at = [member](const Component& c, int index) {
            return FieldTarget<M>::at(static_cast<const T&>(c).*member, index);
        };
        if constexpr (RefSlot<M>::kIsRef)
            f.ref_slot = [member](const Component& c) {
                return RefSlot<M>::at(static_cast<const T&>(c).*member);
            };
        return *this;
    }
    // A number field with its range (see range.h): a value outside it is a scene error.
    template <class M>
    ClassBuilder& field(std::string name, M T::*member, const Range& range) {
        field(std::move(name), member);
        FieldDesc& f = d_.fields.back();
        f.range = range;
        const std::string* label = &f.label;
        f.bind = [bind = std::move(f.bind), member, range, label](Component& c, const Value& v,
                                                                  Binder& b) {
            bind(c, v, b);
            if (auto bad = RangeTraits<M>::check(static_cast<T&>(c).*member, range); !bad.empty())
                throw SceneError("field " + *label + ": " + bad);
        };
        return *this;
    }
    // A string field that names a sound clip: `check` looks for its file.
    ClassBuilder& clip_field(std::string name, std::string T::*member) {
        field(std::move(name), member);
        d_.fields.back().names_clip = true;
        return *this;
    }
    ClassBuilder& op(std::string name, void (T::*fn)()) {
        d_.ops.push_back(
            {std::move(name), false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    ClassBuilder& op(std::string name, void (T::*fn)(int)) {
        d_.ops.push_back(
            {std::move(name), true, [fn](Component& c, int a) { (static_cast<T&>(c).*fn)(a); }});
        return *this;
    }
    ClassBuilder& seq(std::string name, Seq (T::*fn)()) {
        d_.seqs.push_back(
            {std::move(name), [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

  private:
    ClassDesc& d_;
};

// Registers class T under `name`; T::describe(ClassBuilder<T>&) lists its members.
template <class T>
ClassDesc& register_class(ClassRegistry& reg, std::string name) {
    ClassDesc& d = reg.add(std::move(name));
    d.make = [](Pool* pool) { return std::unique_ptr<Component>(new (pool) T()); };
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        constexpr HookMask hooks = hooks_of<T>();
        d.type = &typeid(T);
        if constexpr ((hooks & (1u << kHookFixed)) != 0)
            d.direct[kHookFixed] = [](Behaviour& b) { static_cast<T&>(b).T::fixed_update(); };
        if constexpr ((hooks & (1u << kHookUpdate)) != 0)
            d.direct[kHookUpdate] = [](Behaviour& b) { static_cast<T&>(b).T::update(); };
        if constexpr ((hooks & (1u << kHookLate)) != 0)
            d.direct[kHookLate] = [](Behaviour& b) { static_cast<T&>(b).T::late_update(); };
    }
    ClassBuilder<T> b(d);
    T::describe(b);
    return d;
}

}  // namespace slog
