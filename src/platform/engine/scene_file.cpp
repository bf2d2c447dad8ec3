#include "platform/engine/scene_file.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/engine/components.h"
#include "platform/engine/json.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/terrain/terrain.h"

namespace slog {

namespace {

// Builds Values straight from the parser's events, with an explicit stack: a file of deeply nested
// lists cannot overflow the loader's stack, and the nesting is limited so that neither can the
// Value's destructor nor the scene builder that walks it.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    Value root;
    std::string error;
    std::size_t error_at = 0;  // bytes read when the error was found

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t n) override { return put(Value(double(n))); }
    bool number_unsigned(number_unsigned_t n) override { return put(Value(double(n))); }
    bool number_float(number_float_t d, const string_t&) override { return put(Value(d)); }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    bool binary(binary_t&) override { return put(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception& e) override {
        std::string msg = e.what();
        auto cut = msg.find("] ");
        error = cut == std::string::npos ? msg : msg.substr(cut + 2);
        error_at = at;
        return false;
    }

  private:
    struct Frame {
        bool object;
        Value::Array array;
        std::vector<ValueMembers::value_type> members;
        std::string key;
    };
    bool put(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
        } else if (Frame& f = stack_.back(); f.object) {
            f.members.emplace_back(std::move(f.key), std::move(v));
        } else {
            f.array.push_back(std::move(v));
        }
        return true;
    }
    bool open(bool object) {
        if (stack_.size() >= kMaxJsonDepth) {
            error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        stack_.push_back({object, {}, {}, {}});
        return true;
    }
    bool close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // Of two equal keys the last one counts.
        return f.object ? put(Value(ValueMembers::read(f.members)))
                        : put(Value(std::move(f.array)));
    }
    std::vector<Frame> stack_;
};

// Collects problems (check) or throws the first (loading).
struct Problems {
    std::vector<std::string>* list;
    std::string where;
    void add(const std::string& at, const std::string& what) {
        std::string msg = where + ": " + (at.empty() ? "" : at + ": ") + what;
        if (!list) throw SceneError(msg);
        list->push_back(msg);
    }
};

struct PendingFields {
    Component* comp;
    const Value* fields;
    std::string at;
};

// Each object under its parent and name, in one open-addressed table: a look-up is a probe
// or two in one array and a name compare, where a node-based map misses the cache at every
// step once a scene has many thousands of objects.
class SiblingIndex {
  public:
    explicit SiblingIndex(std::size_t objects) {
        std::size_t cap = 16;
        while (cap < objects * 2) cap <<= 1;  // at most half full: probes stay short
        slots_.resize(cap);
        mask_ = cap - 1;
    }
    // The first of a name under one parent counts.
    void add(const Object* parent, Object* o) {
        uint64_t h = hash(parent, o->name());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.object) {
                s = {h, parent, o};
                return;
            }
            if (s.hash == h && s.parent == parent && s.object->name() == o->name()) return;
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
    std::vector<Slot> slots_;
    std::size_t mask_;
};

// Paths resolved as Scene::find does (the first child of a name, step by step), each step a
// look-up in an index of the scene's siblings instead of a walk along them.
class SceneBinder : public Binder {
  public:
    explicit SceneBinder(Scene& s)
        : objects_(s.objects().size()), templates_(s.templates().size()) {
        add(nullptr, s.roots(), objects_);
        add(nullptr, s.template_roots(), templates_);
        for (auto& o : s.objects()) add(o.get(), o->children(), objects_);
        for (auto& o : s.templates()) add(o.get(), o->children(), templates_);
    }
    Object* find(std::string_view path) override {
        bool templ = !path.empty() && path[0] == '@';
        if (templ) path.remove_prefix(1);
        const SiblingIndex& index = templ ? templates_ : objects_;
        const Object* parent = nullptr;
        while (!path.empty()) {
            auto slash = path.find('/');
            Object* o = index.find(parent, path.substr(0, slash));
            if (!o) return nullptr;
            if (slash == std::string_view::npos) return o;
            path.remove_prefix(slash + 1);
            parent = o;
        }
        return nullptr;
    }

  private:
    static void add(const Object* parent, std::span<Object* const> children, SiblingIndex& index) {
        for (Object* c : children)
            if (!c->destroyed()) index.add(parent, c);
    }
    SiblingIndex objects_, templates_;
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

bool is_terrain_visual(const Value& visual) {
    const Value* shape = visual.is_object() ? visual.find("shape") : nullptr;
    return shape && shape->is_string() && shape->as_string() == "terrain";
}

bool read_vec3(const Value& v, Vec3& out) {
    if (!v.is_array() || v.as_array().size() != 3) return false;
    for (auto& e : v.as_array())
        if (!e.is_number() || !(std::abs(e.as_number()) <= std::numeric_limits<float>::max()))
            return false;
    auto& a = v.as_array();
    out = {float(a[0].as_number()), float(a[1].as_number()), float(a[2].as_number())};
    return true;
}

class Builder {
  public:
    Builder(Runtime& rt, Scene& scene, Problems& p) : rt_(rt), scene_(scene), p_(p) {}

    // `index` is the object's place in its list (0-based), for objects that have no usable name.
    void object(const Value& v, Object* parent, bool templ, const std::string& parent_path,
                std::size_t index) {
        std::string at =
            parent_path.empty()
                ? std::string(templ ? "template #" : "object #") + std::to_string(index)
                : "object '" + parent_path + "': child #" + std::to_string(index);
        if (!v.is_object()) return p_.add(at, "expected an object, found " + std::string(v.kind()));
        ObjectMembers m;
        bool unknown = false;
        for (auto& [k, mv] : v.as_object()) {
            if (const Value** slot = m.slot(k))
                *slot = &mv;
            else
                unknown = true;
        }
        const Value* name = m.name;
        if (!name || !name->is_string() || name->as_string().empty() ||
            name->as_string().find('/') != std::string::npos)
            return p_.add(at, "object needs a \"name\" without '/'");
        std::string path =
            parent_path.empty() ? name->as_string() : parent_path + "/" + name->as_string();
        if (templ && parent_path.empty()) path = "@" + path;
        at = "object '" + path + "'";
        if (unknown)
            for (auto& [k, _] : v.as_object())
                if (!m.slot(k)) p_.add(at, "unknown key \"" + k + "\"");
        Object& o = templ ? scene_.create_template(name->as_string(), parent)
                          : scene_.create(name->as_string(), parent);
        if (const Value* t = m.tag) {
            if (t->is_string())
                o.set_tag(t->as_string());
            else
                p_.add(at, "\"tag\" must be a string");
        }
        if (const Value* a = m.active) {
            if (a->is_bool())
                o.set_active(a->as_bool());
            else
                p_.add(at, "\"active\" must be true or false");
        }
        Vec3 pos, rot;
        if (const Value* pv = m.position) {
            if (!read_vec3(*pv, pos))
                p_.add(at, "\"position\" must be [x, y, z] of numbers within the float range");
            else if (auto bad = RangeTraits<Vec3>::check(pos, Object::kPosition); !bad.empty())
                p_.add(at, "\"position\" " + bad);
            else
                o.set_local_position(pos);
        }
        if (const Value* rv = m.rotation) {
            if (read_vec3(*rv, rot))
                o.set_local_rotation(Quat::euler(rot.x, rot.y, rot.z));
            else
                p_.add(at, "\"rotation\" must be [x, y, z] in degrees, within the float range");
        }
        const Value* visual = m.visual;
        const Value* ui = m.ui;
        if (visual || ui) {
            for (auto& msg : check_visual(visual ? *visual : Value(), ui)) p_.add(at, msg);
            if (const Value* size = visual ? visual->find("size") : nullptr;
                size && size->is_array())
                visual_sizes_.push_back({at, size, is_terrain_visual(*visual)});
            Value::Object vo;
            if (visual) vo.emplace("visual", *visual);
            if (ui) vo.emplace("ui", *ui);
            o.set_visual(Value(std::move(vo)));
        }
        if (const Value* cs = m.components) {
            if (!cs->is_array()) {
                p_.add(at, "\"components\" must be a list");
            } else {
                for (auto& c : cs->as_array()) component(o, c, at);
            }
        }
        if (const Value* ch = m.children) {
            if (!ch->is_array()) return p_.add(at, "\"children\" must be a list");
            for (std::size_t i = 0; i < ch->as_array().size(); ++i)
                object(ch->as_array()[i], &o, templ, path, i);
        }
    }

    void component(Object& o, const Value& c, const std::string& at) {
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
        if (!type || !type->is_string()) return p_.add(at, "component needs a \"type\"");
        const ClassDesc* d = rt_.classes().find(type->as_string());
        if (!d) return p_.add(at, "unknown component type '" + type->as_string() + "'");
        if (unknown)
            for (auto& [k, _] : c.as_object())
                if (k != "type" && k != "fields" && k != "enabled")
                    p_.add(at, d->name + ": unknown key \"" + k + "\"");
        Component& comp = o.add(d->create(&rt_.pool()), d);
        if (en) {
            if (auto* b = dynamic_cast<Behaviour*>(&comp); b && en->is_bool())
                b->set_enabled(en->as_bool());
            else
                p_.add(at, d->name + ": \"enabled\" must be true or false on a behaviour");
        }
        if (f && !f->is_object()) {
            p_.add(at, d->name + ": \"fields\" must be an object");
            f = nullptr;
        }
        pending_.push_back({&comp, f, at});
    }

    void bind_all() {
        SceneBinder binder(scene_);
        for (auto& pf : pending_) {
            const ClassDesc* d = pf.comp->desc();
            if (!pf.fields) continue;
            for (auto& [k, v] : pf.fields->as_object()) {
                const FieldDesc* fd = d->field(k);
                if (!fd) {
                    p_.add(pf.at,
                           "field " + d->name + "." + k + ": " + d->name + " has no such field");
                    continue;
                }
                try {
                    fd->bind(*pf.comp, v, binder);
                } catch (const SceneError& e) {
                    p_.add(pf.at, e.what());
                }
            }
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
            for (auto& [k, v] : pf.fields ? pf.fields->as_object() : Value::Object()) {
                // A field with a range is held to it when the scene loads.
                const FieldDesc* fd = pf.comp->desc()->field(k);
                if (!is_size_key(k) || !v.is_array() || (fd && fd->range)) continue;
                for (auto& e : v.as_array())
                    if (e.is_number() && e.as_number() < 0) {
                        p_.add(pf.at, "field " + pf.comp->desc()->name + "." + k +
                                          ": a size must not be negative");
                        break;
                    }
            }
            if (auto* r = dynamic_cast<Route*>(pf.comp)) {
                if (r->points.size() == 0) p_.add(pf.at, "Route has no points");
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
            for (auto& [k, v] : pf.fields ? pf.fields->as_object() : Value::Object()) {
                const FieldDesc* fd = pf.comp->desc()->field(k);
                if (!fd || !fd->names_clip || !v.is_string() || v.as_string().empty() ||
                    !seen.insert(v.as_string()).second)
                    continue;
                if (auto problem = clip_problem(sounds_dir, v.as_string()); !problem.empty())
                    p_.add(pf.at, "field " + fd->label + ": " + problem);
            }
    }

    static bool is_size_key(std::string_view k) {
        return k == "size" || k.ends_with("Size") || k.ends_with("_size");
    }
    static constexpr int kMaxListScan = 1024;

    // Buttons and zone events name operations: each must exist on the class it targets.
    void check_calls() {
        auto check = [&](const std::string& at, Object* target, const std::string& cls,
                         const std::string& op, bool has_arg) {
            if (!target) return;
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
                        check(pf.at + ": Button.onClick", bnd.target.raw(), bnd.component, bnd.op,
                              bnd.arg.has_value());
            } else if (auto* z = dynamic_cast<ZoneEvent*>(pf.comp)) {
                check(pf.at + ": ZoneEvent", z->target.raw(), z->component, z->op, z->has_arg);
            }
        }
    }

  private:
    Runtime& rt_;
    Scene& scene_;
    Problems& p_;
    std::vector<PendingFields> pending_;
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
        p.add("", "scene is named \"" + n->as_string() + "\" but its file is \"" + expected_name +
                      ".json\"");
    } else {
        name = n->as_string();
    }
    for (auto& [k, _] : doc.as_object())
        if (k != "name" && k != "objects" && k != "templates")
            p.add("", "unknown key \"" + k + "\"");
    auto scene = rt.make_scene(name, build_index);
    Builder b(rt, *scene, p);
    for (const char* key : {"templates", "objects"}) {
        const Value* list = doc.find(key);
        if (!list) continue;
        if (!list->is_array()) {
            p.add("", std::string("\"") + key + "\" must be a list");
            continue;
        }
        for (std::size_t i = 0; i < list->as_array().size(); ++i)
            b.object(list->as_array()[i], nullptr, key[0] == 't', "", i);
    }
    b.bind_all();
    b.check_calls();
    if (problems) b.lint();
    if (problems && !sounds_dir.empty()) b.check_clips(sounds_dir);
    return scene;
}

}  // namespace

Value parse_json(const std::string& text, const std::string& where) {
    if (Value v; parse_plain_json(text, v)) return v;
    return parse_json_in_full(text, where);
}

Value parse_json_in_full(const std::string& text, const std::string& where) {
    ValueBuilder b;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &b);
    } catch (const nlohmann::json::exception& e) {  // the parser reports through the handler;
        b.error = e.what();                         // this is only a last resort
    }
    if (ok && b.error.empty()) return std::move(b.root);
    std::size_t pos = std::min(b.error_at, text.size());
    if (b.error_at == 0 && b.error.starts_with("nested")) {
        // The handler stopped the parse: find where the limit was crossed.
        std::size_t depth = 0;
        bool quoted = false;
        for (pos = 0; pos < text.size(); ++pos) {
            char c = text[pos];
            if (quoted) {
                if (c == '\\')
                    ++pos;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if ((c == '[' || c == '{') && ++depth > kMaxJsonDepth) {
                ++pos;
                break;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
    }
    std::size_t line = 1;
    for (std::size_t i = 0; i + 1 < pos && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    throw SceneError(where + ":" + std::to_string(line) + ": malformed JSON: " +
                     (b.error.empty() ? std::string("unreadable") : b.error));
}

Value read_json_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    // A plain file is read at once into a text of its size; anything else (a pipe, a directory)
    // is streamed.
    std::string text;
    std::error_code ec;
    auto size = std::filesystem::is_regular_file(file, ec) ? std::filesystem::file_size(file, ec)
                                                           : std::uintmax_t{0};
    if (!ec && size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(size));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) throw SceneError(file.string() + ": cannot be read");
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return parse_json(text, file.string());
}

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

namespace {

const std::set<std::string, std::less<>> kShapes = {
    "box",  "cylinder", "sphere", "cone",   "wheel",   "truck", "bus", "tree",
    "rock", "building", "tunnel", "walker", "terrain", "water", "none"};

bool is_color(const Value& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.as_string();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    return s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

// The renderer reads visual numbers as floats: beyond that range they are refused here.
bool is_float(const Value& v) {
    return v.is_number() && std::abs(v.as_number()) <= std::numeric_limits<float>::max();
}

bool numbers(const Value& v, std::size_t n) {
    if (!v.is_array() || v.as_array().size() != n) return false;
    for (auto& e : v.as_array())
        if (!is_float(e)) return false;
    return true;
}

}  // namespace

std::vector<std::string> check_visual(const Value& visual, const Value* ui) {
    std::vector<std::string> out;
    if (!visual.is_null()) {
        if (!visual.is_object()) {
            out.push_back("\"visual\" must be an object");
        } else {
            const Value* shape = visual.find("shape");
            if (!shape || !shape->is_string() || !kShapes.count(shape->as_string()))
                out.push_back("visual: unknown or missing \"shape\"");
            const bool terrain = shape && shape->is_string() && shape->as_string() == "terrain";
            for (auto& [k, v] : visual.as_object()) {
                if (k == "shape") continue;
                if (k == "size") {
                    if (!numbers(v, 3)) {
                        out.push_back("visual: \"size\" must be [x, y, z]");
                        continue;
                    }
                    // Past the bound either way; a negative size is `check`'s own report. A
                    // terrain's size has a range of its own.
                    if (terrain) continue;
                    for (auto& e : v.as_array())
                        if (std::abs(e.as_number()) > kVisualSize.hi) {
                            out.push_back("visual: \"size\" " + kVisualSize.refuse(e.as_number()));
                            break;
                        }
                } else if (k == "color") {
                    if (!is_color(v)) out.push_back("visual: \"color\" must be \"#RRGGBB[AA]\"");
                } else if (k == "cell" || k == "height" || k == "seed") {
                    if (!is_float(v)) out.push_back("visual: \"" + k + "\" must be a number");
                } else if (k == "tilt") {
                    if (!numbers(v, 2))
                        out.push_back("visual: \"tilt\" must be [rise per metre along x, along z]");
                } else if (k == "solid") {
                    if (!v.is_bool()) out.push_back("visual: \"solid\" must be true or false");
                } else if (k == "roads" || k == "mud" || k == "water") {
                    std::size_t n = k == "roads" ? 2 : 3;
                    bool ok = v.is_array();
                    if (ok)
                        for (auto& e : v.as_array()) ok = ok && numbers(e, n);
                    if (!ok)
                        out.push_back("visual: \"" + k + "\" must be a list of " +
                                      (n == 2 ? "[x, z]" : "[x, z, radius]"));
                } else {
                    out.push_back("visual: unknown key \"" + k + "\"");
                }
            }
            if (terrain)
                for (auto& p : check_terrain(visual)) out.push_back(std::move(p));
        }
    }
    if (ui) {
        if (!ui->is_object()) {
            out.push_back("\"ui\" must be an object");
            return out;
        }
        for (auto& [k, v] : ui->as_object()) {
            if (k == "anchor" || k == "rect") {
                if (!numbers(v, 4)) out.push_back("ui: \"" + k + "\" must be 4 numbers");
            } else if (k == "color" || k == "text_color" || k == "on_color") {
                if (!is_color(v)) out.push_back("ui: \"" + k + "\" must be \"#RRGGBB[AA]\"");
            } else if (k == "text_size") {
                if (!is_float(v)) out.push_back("ui: \"text_size\" must be a number");
            } else if (k == "fill_seconds") {
                if (!is_float(v) || v.as_number() <= 0)
                    out.push_back("ui: \"fill_seconds\" must be a number above 0");
            } else if (k == "hud") {
                static const std::set<std::string, std::less<>> readouts = {
                    "speed", "reverse", "objective", "route", "volume", "fullscreen"};
                if (!v.is_string() || !readouts.count(v.as_string()))
                    out.push_back(
                        "ui: \"hud\" must be speed, reverse, objective, route, volume or "
                        "fullscreen");
            } else if (k == "host") {
                if (!v.is_string() ||
                    (v.as_string() != "volume-down" && v.as_string() != "volume-up" &&
                     v.as_string() != "fullscreen"))
                    out.push_back("ui: \"host\" must be volume-down, volume-up or fullscreen");
            } else if (k == "shows_music") {
                if (!v.is_bool()) out.push_back("ui: \"shows_music\" must be true or false");
            } else if (k == "align") {
                if (!v.is_string() || (v.as_string() != "left" && v.as_string() != "center" &&
                                       v.as_string() != "right"))
                    out.push_back("ui: \"align\" must be left, center or right");
            } else if (k == "image") {
                if (!v.is_string()) out.push_back("ui: \"image\" must be a name");
            } else if (k == "control") {
                static const std::set<std::string, std::less<>> controls = {
                    "gas", "brake", "left", "right", "wheel", "handbrake"};
                if (!v.is_string() || !controls.count(v.as_string()))
                    out.push_back(
                        "ui: \"control\" must be gas, brake, left, right, wheel or "
                        "handbrake");
            } else if (k == "mode" || k == "shows_mode" || k == "shows_control") {
                if (!v.is_string() || (v.as_string() != "TouchScreen" &&
                                       v.as_string() != "SteeringWheel" && v.as_string() != "Gyro"))
                    out.push_back("ui: \"" + k + "\" must be TouchScreen, SteeringWheel or Gyro");
            } else {
                out.push_back("ui: unknown key \"" + k + "\"");
            }
        }
    }
    return out;
}

}  // namespace slog
