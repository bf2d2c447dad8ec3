#include "platform/engine/scene_file.h"

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <set>

#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_binder.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/terrain/terrain.h"

namespace slog {

namespace {

using scene_bind::Origin;
using scene_bind::SceneBinder;

// Collects problems (check) or throws the first (loading).
struct Problems {
    std::vector<std::string>* list;
    std::string where;
    void add(const std::string& at, const std::string& what) {
        std::string msg = where + ": " + (at.empty() ? "" : at + ": ") + what;
        if (!list) throw SceneError(msg);
        list->push_back(msg);
    }
    // Whether the problems are collected (check) rather than thrown at the first (loading).
    bool collecting() const { return list != nullptr; }
};

// How a problem names the object at `path`: worded only when there is a problem to report.
std::string object_at(const std::string& path) {
    return "object '" + path + "'";
}

struct PendingFields {
    Component* comp;
    const Value* fields;
    const std::string* path;  // kept by the builder
    bool templ;
    bool first;  // see Origin
    std::string at() const { return object_at(*path); }
    Origin origin() const { return {&comp->object(), *path, templ, first}; }
};

// An object's members, met in one pass over its sorted list: a look-up per key cost a binary
// search of string compares each, several thousand objects a scene.
struct ObjectMembers {
    const Value *name = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr,
                *rotation = nullptr, *visual = nullptr, *ui = nullptr, *components = nullptr,
                *children = nullptr;
    // The slot of a key, or nullptr for a key objects do not have.
    const Value** slot(std::string_view k) {
        switch (k.size()) {
            case 2:
                return k == "ui" ? &ui : nullptr;
            case 3:
                return k == "tag" ? &tag : nullptr;
            case 4:
                return k == "name" ? &name : nullptr;
            case 6:
                return k == "active" ? &active : k == "visual" ? &visual : nullptr;
            case 8:
                return k == "position"   ? &position
                       : k == "rotation" ? &rotation
                       : k == "children" ? &children
                                         : nullptr;
            case 10:
                return k == "components" ? &components : nullptr;
            default:
                return nullptr;
        }
    }
};

bool is_terrain_shape(const Value* shape) {
    return shape && shape->is_string() && shape->as_string() == "terrain";
}

bool read_vec3(const Value& v, Vec3& out) {
    if (!v.is_array() || v.as_array().size() != 3) return false;
    for (auto& e : v.as_array())
        if (!e.is_number() || !(std::abs(e.as_number()) <= std::numeric_limits<float>::max()))
            return false;
    auto a = v.as_array();
    out = {float(a[0].as_number()), float(a[1].as_number()), float(a[2].as_number())};
    return true;
}

class Builder {
  public:
    Builder(Runtime& rt, Scene& scene, Problems& p)
        : rt_(rt), scene_(scene), p_(p), binder_(scene) {}

    // `index` is the object's place in its list (0-based) of `count`, for objects that have no
    // usable name; `first`: the parent and each of its own parents the first of its name (see
    // Origin).
    void object(const Value& v, Object* parent, bool templ, const std::string& parent_path,
                std::size_t index, std::size_t count, bool first = true) {
        // Where an object without a usable name is: worded only for its error.
        auto unnamed = [&] {
            return parent_path.empty()
                       ? std::string(templ ? "template #" : "object #") + std::to_string(index)
                       : "object '" + parent_path + "': child #" + std::to_string(index);
        };
        if (!v.is_object())
            return p_.add(unnamed(), "expected an object, found " + std::string(v.kind()));
        ObjectMembers m;
        bool unknown = false;
        for (auto& [k, mv] : v.as_object()) {
            if (const Value** slot = m.slot(k))
                *slot = &mv;
            else
                unknown = true;
        }
        if (!m.name || !m.name->is_string() || m.name->as_string().empty() ||
            m.name->as_string().find('/') != std::string::npos)
            return p_.add(unnamed(), "object needs a \"name\" without '/'");
        std::string name(m.name->as_string());
        std::string path;
        if (parent_path.empty()) {
            if (templ) path = "@";
            path += name;
        } else {
            path.reserve(parent_path.size() + 1 + name.size());
            path.append(parent_path).append(1, '/').append(name);
        }
        // The path outlives this call only where a component's fields name it for later
        // problems: copied once, on its first component.
        const std::string* kept = nullptr;
        auto keep = [&] { return kept ? kept : kept = &paths_.emplace_back(path); };
        auto at = [&] { return object_at(path); };
        if (unknown)
            for (auto& [k, _] : v.as_object())
                if (!m.slot(k)) p_.add(at(), "unknown key \"" + std::string(k) + "\"");
        Object& o = templ ? scene_.create_template(std::move(name), parent)
                          : scene_.create(std::move(name), parent);
        first = binder_.add(parent, &o, templ, index, count) && first;
        if (const Value* t = m.tag) {
            if (t->is_string())
                o.set_tag(std::string(t->as_string()));
            else
                p_.add(at(), "\"tag\" must be a string");
        }
        if (const Value* a = m.active) {
            if (a->is_bool())
                o.set_active(a->as_bool());
            else
                p_.add(at(), "\"active\" must be true or false");
        }
        Vec3 pos, rot;
        if (const Value* pv = m.position) {
            if (!read_vec3(*pv, pos))
                p_.add(at(), "\"position\" must be [x, y, z] of numbers within the float range");
            else if (auto bad = RangeTraits<Vec3>::check(pos, Object::kPosition); !bad.empty())
                p_.add(at(), "\"position\" " + bad);
            else
                o.set_local_position(pos);
        }
        if (const Value* rv = m.rotation) {
            if (read_vec3(*rv, rot))
                o.set_local_rotation(Quat::euler(rot.x, rot.y, rot.z));
            else
                p_.add(at(), "\"rotation\" must be [x, y, z] in degrees, within the float range");
        }
        const Value* visual = m.visual;
        const Value* ui = m.ui;
        if (visual || ui) {
            // Looked up once for the check, the lint and the object.
            const Value* shape = visual ? visual->find("shape") : nullptr;
            for (auto& msg : check_visual(visual ? *visual : Value(), shape, ui)) p_.add(at(), msg);
            // Sizes are held to their ranges only by `check`'s lint.
            if (p_.collecting())
                if (const Value* size = visual ? visual->find("size") : nullptr;
                    size && size->is_array())
                    visual_sizes_.push_back({at(), size, is_terrain_shape(shape)});
            // {"ui": ..., "visual": ...}, its keys in order, in one block.
            ValueMember parts[2];
            std::size_t n = 0;
            if (ui) parts[n++] = {"ui", *ui};
            if (visual) parts[n++] = {"visual", *visual};
            o.set_visual(Value::sorted_members(parts, n), shape && shape->is_string());
        }
        if (const Value* cs = m.components) {
            if (!cs->is_array()) {
                p_.add(at(), "\"components\" must be a list");
            } else {
                for (auto& c : cs->as_array()) component(o, c, keep, templ, first);
            }
        }
        if (const Value* ch = m.children) {
            if (!ch->is_array()) return p_.add(at(), "\"children\" must be a list");
            scene_.reserve_children(&o, templ, ch->as_array().size());
            for (std::size_t i = 0; i < ch->as_array().size(); ++i)
                object(ch->as_array()[i], &o, templ, path, i, ch->as_array().size(), first);
        }
    }

    template <class Keep>
    void component(Object& o, const Value& c, Keep& keep, bool templ, bool first) {
        auto at = [&] { return object_at(*keep()); };
        const Value *type = nullptr, *en = nullptr, *f = nullptr;
        bool unknown = false;
        if (c.is_object())
            for (auto& [k, cv] : c.as_object()) {
                if (k == "type")
                    type = &cv;
                else if (k == "fields")
                    f = &cv;
                else if (k == "enabled")
                    en = &cv;
                else
                    unknown = true;
            }
        if (!type || !type->is_string()) return p_.add(at(), "component needs a \"type\"");
        const ClassDesc* d = rt_.classes().find(type->as_string());
        if (!d)
            return p_.add(at(), "unknown component type '" + std::string(type->as_string()) + "'");
        if (unknown)
            for (auto& [k, _] : c.as_object())
                if (k != "type" && k != "fields" && k != "enabled")
                    p_.add(at(), d->name + ": unknown key \"" + std::string(k) + "\"");
        Component& comp = o.add(d->create(&rt_.pool()), d);
        if (en) {
            if (auto* b = dynamic_cast<Behaviour*>(&comp); b && en->is_bool())
                b->set_enabled(en->as_bool());
            else
                p_.add(at(), d->name + ": \"enabled\" must be true or false on a behaviour");
        }
        if (f && !f->is_object()) {
            p_.add(at(), d->name + ": \"fields\" must be an object");
            f = nullptr;
        }
        pending_.push_back({&comp, f, keep(), templ, first});
    }

    // Binds the fields of the components made since the last call whose every string names
    // an object made by now, while their part of the document and their objects are still in
    // the cache. A found path names the same object once the whole scene is made (a first of a
    // name stays the first), and a bind writes only its own field, so the order of binds does
    // not show; every other field waits for bind_all, in its order, so that the problems come
    // in the order and words of binding everything at the end.
    void bind_ready() {
        // A small scene's document and objects stay in the cache until the end, and binding
        // there asks each path once.
        if (scene_.objects().size() + scene_.templates().size() < kEarlyBind) return;
        for (; bound_ < pending_.size(); ++bound_) {
            const PendingFields& pf = pending_[bound_];
            if (!pf.fields) continue;
            binder_.from(pf.origin());
            const ClassDesc* d = pf.comp->desc();
            for (auto& m : pf.fields->as_object()) {
                const FieldDesc* fd = d->field(m.first);
                bool done = false;
                if (fd && resolved(m.second)) try {
                        fd->bind(*pf.comp, m.second, binder_);
                        done = true;
                    } catch (const SceneError&) {
                    }
                if (!done) later_.push_back({bound_, &m});
            }
        }
    }

    void bind_all() {
        // The fields left by bind_ready, then those of the components it has not seen: in the
        // order of the components and of their fields.
        for (auto [i, m] : later_) bind_now(i, *m);
        for (; bound_ < pending_.size(); ++bound_)
            if (const Value* f = pending_[bound_].fields)
                for (auto& m : f->as_object()) bind_now(bound_, m);
    }

    void bind_now(std::size_t i, const ValueMember& m) {
        const PendingFields& pf = pending_[i];
        binder_.from(pf.origin());
        const ClassDesc* d = pf.comp->desc();
        const FieldDesc* fd = d->field(m.first);
        if (!fd)
            return p_.add(pf.at(), "field " + d->name + "." + std::string(m.first) + ": " +
                                       d->name + " has no such field");
        try {
            fd->bind(*pf.comp, m.second, binder_);
        } catch (const SceneError& e) {
            p_.add(pf.at(), e.what());
        }
    }

    // What loads but trips the game or the tools later; `check` reports it.
    void lint() {
        auto siblings = [&](std::span<Object* const> list, const std::string& under) {
            std::set<std::string, std::less<>> seen;
            for (Object* o : list)
                if (!seen.insert(o->name()).second)
                    p_.add(under.empty() ? "scene" : "object '" + under + "'",
                           "two objects named '" + o->name() +
                               "' side by side; paths to them are ambiguous");
        };
        siblings(scene_.roots(), "");
        for (auto& o : scene_.objects()) siblings(o->children(), o->local_path());
        for (auto& pf : pending_) {
            for (auto& [k, v] : pf.fields ? pf.fields->as_object() : Value::ObjectView()) {
                // A field with a range is held to it when the scene loads.
                const FieldDesc* fd = pf.comp->desc()->field(k);
                if (!is_size_key(k) || !v.is_array() || (fd && fd->range)) continue;
                for (auto& e : v.as_array())
                    if (e.is_number() && e.as_number() < 0) {
                        p_.add(pf.at(), "field " + pf.comp->desc()->name + "." + std::string(k) +
                                            ": a size must not be negative");
                        break;
                    }
            }
            if (auto* r = dynamic_cast<Route*>(pf.comp)) {
                if (r->points.size() == 0) p_.add(pf.at(), "Route has no points");
            }
        }
        // A terrain's size along x and z has its range, which the game enforces too.
        for (auto& [at, size, terrain] : visual_sizes_)
            for (std::size_t i = 0; i < size->as_array().size(); ++i)
                if (auto& e = size->as_array()[i];
                    e.is_number() && e.as_number() < 0 && !(terrain && i != 1)) {
                    p_.add(at, "visual: \"size\" must not be negative");
                    break;
                }
        zones_on_start_points();
    }

    // A zone that ends, restarts, fails or slows a level must not hold a start point: the
    // vehicle would meet it the moment it is placed.
    void zones_on_start_points() {
        static const std::set<std::string, std::less<>> kTags = {"Finish", "restart", "Fail0",
                                                                 "mud", "SpeedDown"};
        std::vector<std::pair<Object*, std::string>> starts;
        for (auto& pf : pending_)
            for (auto& f : pf.comp->desc()->fields) {
                if (f.name != "Start_Position" && f.name != "player_Pos") continue;
                for (int i = 0; i < kMaxListScan; ++i)
                    if (Object* o = f.object_at(*pf.comp, i))
                        starts.push_back({o, f.label + "[" + std::to_string(i) + "]"});
            }
        if (starts.empty()) return;
        for (auto& o : scene_.objects()) {
            if (!kTags.count(o->tag())) continue;
            auto* zone = o->get<BoxZone>();
            if (!zone) continue;
            for (auto& [start, label] : starts)
                if (zone->contains(start->position(), {0, 0, 0}))
                    p_.add("object '" + o->local_path() + "'",
                           "zone tagged \"" + o->tag() + "\" contains the start point '" +
                               start->local_path() + "' (" + label + ")");
        }
    }

    // Each clip the scene names, once, at the first field that names it.
    void check_clips(const std::filesystem::path& sounds_dir) {
        std::set<std::string, std::less<>> seen;
        for (auto& pf : pending_)
            for (auto& [k, v] : pf.fields ? pf.fields->as_object() : Value::ObjectView()) {
                const FieldDesc* fd = pf.comp->desc()->field(k);
                if (!fd || !fd->names_clip || !v.is_string() || v.as_string().empty() ||
                    !seen.insert(std::string(v.as_string())).second)
                    continue;
                if (auto problem = clip_problem(sounds_dir, std::string(v.as_string()));
                    !problem.empty())
                    p_.add(pf.at(), "field " + fd->label + ": " + problem);
            }
    }

    static bool is_size_key(std::string_view k) {
        return k == "size" || k.ends_with("Size") || k.ends_with("_size");
    }
    static constexpr int kMaxListScan = 1024;
    static constexpr std::size_t kEarlyBind = 4096;

    // Buttons and zone events name operations: each must exist on the class it targets.
    void check_calls() {
        auto check = [&](const PendingFields& pf, const char* what, Object* target,
                         const std::string& cls, const std::string& op, bool has_arg) {
            if (!target) return;
            std::string at = pf.at() + what;
            Component* c = target->get(cls);
            if (!c) return p_.add(at, "'" + target->local_path() + "' has no component " + cls);
            const OpDesc* o = c->desc()->op(op);
            if (!o && !c->desc()->seq(op))
                return p_.add(at, cls + " has no operation '" + op + "'");
            if (o && has_arg && !o->takes_int) p_.add(at, cls + "." + op + " takes no argument");
        };
        for (auto& pf : pending_) {
            if (auto* b = dynamic_cast<Button*>(pf.comp)) {
                for (auto& bnd : b->onClick)
                    if (!bnd.component.empty())
                        check(pf, ": Button.onClick", bnd.target.raw(), bnd.component, bnd.op,
                              bnd.arg.has_value());
            } else if (auto* z = dynamic_cast<ZoneEvent*>(pf.comp)) {
                check(pf, ": ZoneEvent", z->target.raw(), z->component, z->op, z->has_arg);
            }
        }
    }

  private:
    // Whether every string in `v` names an object made by now (a field without one binds the
    // same now as at the end).
    bool resolved(const Value& v) {
        if (v.is_string()) return binder_.find(v.as_string()) != nullptr;
        if (v.is_array()) {
            for (auto& e : v.as_array())
                if (!resolved(e)) return false;
        } else if (v.is_object()) {
            for (auto& m : v.as_object())
                if (!resolved(m.second)) return false;
        }
        return true;
    }

    Runtime& rt_;
    Scene& scene_;
    Problems& p_;
    SceneBinder binder_;
    std::vector<PendingFields> pending_;
    std::size_t bound_ = 0;  // pending_ before it bound or in later_
    std::vector<std::pair<std::size_t, const ValueMember*>> later_;
    std::deque<std::string> paths_;  // the paths pending_ points to
    struct VisualSize {
        std::string at;
        const Value* size;
        bool terrain;
    };
    std::vector<VisualSize> visual_sizes_;
};

std::unique_ptr<Scene> build(Runtime& rt, const Value& doc, const std::string& where,
                             int build_index, const std::string& expected_name,
                             std::vector<std::string>* problems,
                             const std::filesystem::path& sounds_dir = {}) {
    Problems p{problems, where};
    if (!doc.is_object()) {
        p.add("", "a scene file must hold an object");
        return nullptr;
    }
    std::string name = expected_name;
    const Value* n = doc.find("name");
    if (!n || !n->is_string()) {
        p.add("", "scene needs a \"name\"");
    } else if (!expected_name.empty() && n->as_string() != expected_name) {
        p.add("", "scene is named \"" + std::string(n->as_string()) + "\" but its file is \"" +
                      expected_name + ".json\"");
    } else {
        name = std::string(n->as_string());
    }
    for (auto& [k, _] : doc.as_object())
        if (k != "name" && k != "objects" && k != "templates")
            p.add("", "unknown key \"" + std::string(k) + "\"");
    auto scene = rt.make_scene(name, build_index);
    Builder b(rt, *scene, p);
    for (const char* key : {"templates", "objects"}) {
        const Value* list = doc.find(key);
        if (!list) continue;
        if (!list->is_array()) {
            p.add("", std::string("\"") + key + "\" must be a list");
            continue;
        }
        scene->reserve_children(nullptr, key[0] == 't', list->as_array().size());
        for (std::size_t i = 0; i < list->as_array().size(); ++i) {
            b.object(list->as_array()[i], nullptr, key[0] == 't', "", i, list->as_array().size());
            b.bind_ready();
        }
    }
    b.bind_all();
    b.check_calls();
    if (problems) b.lint();
    if (problems && !sounds_dir.empty()) b.check_clips(sounds_dir);
    return scene;
}

}  // namespace

std::unique_ptr<Scene> build_scene(Runtime& rt, const Value& doc, const std::string& where,
                                   int build_index) {
    return build(rt, doc, where, build_index, "", nullptr);
}

std::unique_ptr<Scene> load_scene_file(Runtime& rt, const std::filesystem::path& file,
                                       int build_index) {
    return load_scene_file(rt, read_json_file(file), file, build_index);
}

std::unique_ptr<Scene> load_scene_file(Runtime& rt, const Value& doc,
                                       const std::filesystem::path& file, int build_index) {
    return build(rt, doc, file.string(), build_index, file.stem().string(), nullptr);
}

std::vector<std::string> read_build_order(const std::filesystem::path& scenes_dir) {
    auto file = scenes_dir / "build_order.txt";
    std::ifstream in(file);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        names.push_back(line);
    }
    return names;
}

std::vector<std::string> check_scene(const ClassRegistry& classes, const Value& doc,
                                     const std::string& where, const std::string& expected_name,
                                     const std::filesystem::path& sounds_dir) {
    std::vector<std::string> problems;
    MemoryStore store;
    Runtime::Config cfg;
    cfg.classes = &classes;
    cfg.store = &store;
    Runtime rt(cfg);
    try {
        build(rt, doc, where, 0, expected_name, &problems, sounds_dir);
    } catch (const SceneError& e) {
        problems.push_back(e.what());
    }
    return problems;
}

std::vector<std::string> check_scene_file(const ClassRegistry& classes,
                                          const std::filesystem::path& file,
                                          const std::filesystem::path& sounds_dir) {
    Value doc;
    try {
        doc = read_json_file(file);
    } catch (const SceneError& e) {
        return {e.what()};
    }
    return check_scene(classes, doc, file.string(), file.stem().string(), sounds_dir);
}

}  // namespace slog
