#pragma once
// Reference paths of a scene file resolved while its objects are made: the builder's index of
// siblings and its binder. Only the scene builder includes this.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/class_desc.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace slog::scene_bind {

// The object whose component is being bound, and its path: most references point near it.
struct Origin {
    const Object* object = nullptr;
    std::string_view path;  // from the scene root, "@" first for a template
    bool templ = false;
    bool first = false;  // it and each of its parents the first of its name among its siblings
};

// Each object under its parent and name, in one open-addressed table: a look-up is a probe
// or two in one array and a name compare, where a node-based map misses the cache at every
// step once a scene has many thousands of objects. Filled as the objects are made, while each
// is still in the cache.
class SiblingIndex {
  public:
    SiblingIndex() : slots_(16), mask_(15) {}
    // Room for `more` objects besides those held, made at once rather than in doublings.
    void reserve(std::size_t more) {
        std::size_t cap = slots_.size();
        while ((count_ + more) * 2 > cap) cap <<= 1;
        if (cap != slots_.size()) rehash(cap);
    }
    // The first of a name under one parent counts: false when `o` is not the first.
    bool add(const Object* parent, Object* o) {
        // At most half full: probes stay short.
        if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
        uint64_t h = hash(parent, o->name());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.object) {
                s = {h, parent, o};
                ++count_;
                return true;
            }
            if (s.hash == h && s.parent == parent && s.object->name() == o->name()) return false;
        }
    }
    Object* find(const Object* parent, std::string_view name) const {
        uint64_t h = hash(parent, name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.object) return nullptr;
            if (s.hash == h && s.parent == parent && s.object->name() == name) return s.object;
        }
    }

  private:
    struct Slot {
        uint64_t hash = 0;
        const Object* parent = nullptr;
        Object* object = nullptr;
    };
    static uint64_t hash(const Object* parent, std::string_view name) {
        // Mixed after combining: many parents share each child name, and the table takes
        // its low bits.
        uint64_t h = std::hash<std::string_view>()(name) ^
                     (reinterpret_cast<uintptr_t>(parent) * 0x9e3779b97f4a7c15ULL);
        h ^= h >> 31;
        h *= 0xbf58476d1ce4e5b9ULL;
        return h ^ (h >> 29);
    }
    void rehash(std::size_t cap) {
        std::vector<Slot> old(cap);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.object)
                for (std::size_t i = s.hash & mask_;; i = (i + 1) & mask_)
                    if (!slots_[i].object) {
                        slots_[i] = s;
                        break;
                    }
    }
    std::vector<Slot> slots_;
    std::size_t mask_;
    std::size_t count_ = 0;
};

// Paths resolved as Scene::find does (the first child of a name, step by step), each step a
// look-up in an index of the scene's siblings instead of a walk along them. A path that starts
// with the origin's own path starts its walk at that ancestor: a first of its name is where
// Scene::find's walk along the same names arrives.
class SceneBinder : public Binder {
  public:
    explicit SceneBinder(const Scene& s) : scene_(s) {}

    // Called as each object is made, before its children: whether it is the first of its name
    // among its siblings. `index` is its place in a list of `count` in the file. Only a long list
    // goes in the index; a short one is read straight, and no scene of many objects then fills a
    // table far larger than the caches with its leaves.
    bool add(const Object* parent, Object* o, bool templ, std::size_t index, std::size_t count) {
        if (count > kShortList) {
            SiblingIndex& in = templ ? templates_ : objects_;
            if (index == 0) in.reserve(count);
            return in.add(parent, o);
        }
        for (Object* s : siblings(parent, templ))
            if (s == o)
                return true;
            else if (same_name(s->name(), o->name()))
                return false;
        return true;
    }
    static constexpr std::size_t kShortList = 8;
    void from(const Origin& o) { origin_ = o; }

    Object* find(std::string_view path) override {
        if (path.data() == last_path_.data() && path.size() == last_path_.size()) return last_;
        const std::string_view asked = path;
        bool templ = !path.empty() && path[0] == '@';
        if (templ) path.remove_prefix(1);
        const Object* parent = nullptr;
        if (origin_.first && origin_.templ == templ) {
            std::string_view own = origin_.path.substr(templ ? 1 : 0);
            // The whole segments the path shares with the origin's.
            std::size_t shared = 0, pos = 0;
            bool whole = false;  // the path names the ancestor itself
            while (pos <= own.size()) {
                std::size_t pe = path.find('/', pos), oe = own.find('/', pos);
                std::size_t pn = (pe == std::string_view::npos ? path.size() : pe) - pos;
                std::size_t on = (oe == std::string_view::npos ? own.size() : oe) - pos;
                if (pn != on || path.compare(pos, pn, own, pos, on) != 0) break;
                ++shared;
                if (pe == std::string_view::npos) {
                    whole = true;
                    break;
                }
                pos = pe + 1;
                if (oe == std::string_view::npos) break;
            }
            if (shared) {
                std::size_t depth = 1;
                for (char c : own) depth += c == '/';
                const Object* a = origin_.object;
                bool live = !a->destroyed();
                for (; depth > shared; --depth) {
                    a = a->parent();
                    live = live && !a->destroyed();
                }
                if (live) {
                    if (whole) return remember(asked, const_cast<Object*>(a));
                    parent = a;
                    path.remove_prefix(pos);
                }
            }
        }
        while (!path.empty()) {
            auto slash = path.find('/');
            Object* o = child(parent, path.substr(0, slash), templ);
            if (!o) return nullptr;
            if (slash == std::string_view::npos) return remember(asked, o);
            path.remove_prefix(slash + 1);
            parent = o;
        }
        return nullptr;
    }

  private:
    // The first child of `name` that is not destroyed; a short list is read straight.
    Object* child(const Object* parent, std::string_view name, bool templ) const {
        std::span<Object* const> list = siblings(parent, templ);
        if (list.size() > kShortList) {
            Object* o = (templ ? templates_ : objects_).find(parent, name);
            if (!o || !o->destroyed()) return o;
        }
        for (Object* o : list)
            if (same_name(o->name(), name) && !o->destroyed()) return o;
        return nullptr;
    }
    // Siblings' names are most often numbered: the last letter tells most of them apart
    // before a compare of the whole.
    static bool same_name(std::string_view a, std::string_view b) {
        return a.size() == b.size() && (a.empty() || a.back() == b.back()) && a == b;
    }
    std::span<Object* const> siblings(const Object* parent, bool templ) const {
        return parent ? parent->children() : templ ? scene_.template_roots() : scene_.roots();
    }
    // A found object stays what its path names while the scene is built: asked again for the
    // same text, it is answered without a walk (an early bind asks each path twice).
    Object* remember(std::string_view asked, Object* o) {
        last_path_ = asked;
        last_ = o;
        return o;
    }

    const Scene& scene_;
    SiblingIndex objects_, templates_;
    Origin origin_;
    std::string_view last_path_;
    Object* last_ = nullptr;
};

}  // namespace slog::scene_bind
