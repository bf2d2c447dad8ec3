/*
 * Builds scene objects and their components, switches them on and off, and keeps the tree that
 * activity, positions and paths are worked out from. A scene owns its objects; parents and root
 * lists hold plain pointers to them. Activity is pushed down the tree as soon as it changes, while
 * world transforms are pulled from above: a move only marks the subtree stale, and the next read
 * recomputes. Once an object is live, structural changes are also reported to the runtime's
 * physics.
 */
#include "platform/engine/object.h"

#include <cstddef>
#include <new>

#include "platform/engine/class_desc.h"
#include "platform/engine/pool.h"
#include "platform/engine/runtime.h"

namespace slog {

void throw_missing(const std::string* label, bool destroyed) {
    std::string l = label ? *label : std::string("reference");
    throw SceneError(l + (destroyed ? " has been destroyed" : " is not set"));
}

void throw_index(const std::string* label, std::size_t i, std::size_t size) {
    std::string l = label ? *label : std::string("list");
    throw SceneError(l + "[" + std::to_string(i) + "] is past the end (" + std::to_string(size) +
                     (size == 1 ? " entry)" : " entries)"));
}

// ---- Component -------------------------------------------------------------------------

namespace {

// The alignment makes the header's size a multiple of 16, so the component behind it keeps a
// 16-byte alignment of the block.
struct alignas(16) ComponentHeader {
    Pool* pool;
    std::size_t size;
};

}  // namespace

// The stored size counts the header too: operator delete receives only a pointer, and the pool
// needs the full size to take the piece back.
void* Component::operator new(std::size_t n, Pool* pool) {
    std::size_t size = n + sizeof(ComponentHeader);
    void* p = pool ? pool->allocate(size) : ::operator new(size);
    auto* h = new (p) ComponentHeader{pool, size};
    return h + 1;
}

void Component::operator delete(void* p) {
    if (!p) return;
    auto* h = static_cast<ComponentHeader*>(p) - 1;
    if (h->pool)
        h->pool->deallocate(h, h->size);
    else
        ::operator delete(h);
}

// ---- Behaviour --------------------------------------------------------------------------

void Behaviour::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Object& o = object();
    if (o.live_) runtime().refresh(*this);
    if (!o.live_ || !o.active()) return;
    runtime().maybe_unstarted_ = true;
    if (on) {
        if (!awoken_) {
            // Set before the call, so an awake() that toggles this behaviour does not run awake()
            // again.
            awoken_ = true;
            runtime().guard([&] { awake(); });
        }
        runtime().guard([&] { on_enable(); });
    } else if (awoken_) {
        runtime().guard([&] { on_disable(); });
    }
}

bool Behaviour::active_and_enabled() const {
    return enabled_ && object().active() && !object().destroyed();
}

void Behaviour::start_sequence(Seq seq, std::string_view name) {
    runtime().start_sequence(*this, std::move(seq), name);
}

bool Behaviour::start_sequence(std::string_view name) {
    const SeqDesc* s = desc() ? desc()->seq(name) : nullptr;
    if (!s) {
        runtime().log_error("Coroutine '" + std::string(name) + "' couldn't be started: " +
                            (desc() ? desc()->name : std::string("this class")) +
                            " has no sequence of that name");
        return false;
    }
    runtime().start_sequence(*this, s->make(*this), name);
    return true;
}

void Behaviour::stop_all_sequences() {
    runtime().stop_sequences(*this);
}
void Behaviour::invoke(std::string_view op, double seconds) {
    runtime().invoke(*this, op, seconds);
}
void Behaviour::cancel_invoke(std::string_view op) {
    runtime().cancel_invoke(*this, op);
}

void Behaviour::attach(Runtime& rt) {
    rt.attach(*this);
}
void Behaviour::detach(Runtime& rt) {
    rt.detach(*this);
}

// ---- Object ----------------------------------------------------------------------------

// The block the Life's count keeps: the object's other fields, and the record it frees.
struct Object::Block {
    Block(Record* r, Pool* p) : record(r), pool(p) {}
    Block(const Block&) = delete;
    ~Block() { pool->deallocate_apart(record, sizeof(Record), alignof(Record)); }
    Record* record;
    Pool* pool;  // kept by the count's allocator until after this goes
    alignas(Detail) std::byte detail[sizeof(Detail)];
};

// One count governs both pieces of an object: the Block holds the Detail and, when the count
// reaches zero, returns the record. The Detail itself holds a reference to that count, so the
// memory stays until the object's destructor has ended the Detail.
ObjectPtr Object::make(Runtime& rt, Scene& scene, std::string name) {
    static_assert(sizeof(Record) == 64, "an object's frame fields and Life on one line");
    Pool& pool = rt.pool();
    auto* record = static_cast<Record*>(pool.allocate_apart(sizeof(Record), alignof(Record)));
    std::shared_ptr<Block> block;
    try {
        block = std::allocate_shared<Block>(PoolAllocator<Block>(rt.shared_pool()), record, &pool);
    } catch (...) {
        // No Block exists yet to return the record, so it is done by hand.
        pool.deallocate_apart(record, sizeof(Record), alignof(Record));
        throw;
    }
    Block& b = *block;
    // Points at the Life inside the record but counts on the Block, so whoever holds the Life
    // keeps both pieces.
    std::shared_ptr<Life> life(std::move(block), new (&record->life) Life());
    auto* d = new (b.detail) Detail(rt, scene, std::move(life), std::move(name));
    // The object sits at the start of its record; destroyed() and life_record() depend on that
    // when they cast its address.
    return ObjectPtr(new (record->object) Object(d));
}

// Without this copy, ~Object could drop the last reference from inside the Detail, and the Block
// would free the memory while the Detail is still being destroyed.
void Object::Deleter::operator()(Object* o) const {
    std::shared_ptr<Life> block = o->d_->life_;  // the memory goes with the last reference
    o->~Object();
}

Object::~Object() {
    d_->~Detail();
}

// Works in passes: flags for the whole subtree, one notice to physics, then the callbacks, so the
// first callback already finds every flag settled. Before the object is live only its own flag is
// stored.
void Object::set_active(bool on) {
    if (active_self_ == on) return;
    active_self_ = on;
    if (!live_ || destroyed()) return;
    if (d_->rt_->tracing()) d_->rt_->trace("active", path() + " " + fmt_bool(on));
    // The runtime's spare list, so that a toggle does not allocate; a callback below that
    // toggles again finds it taken and makes its own.
    std::vector<Object*> changed;
    changed.swap(d_->rt_->active_changed_);
    refresh_active(parent_ ? parent_->active_ : true, changed);
    bool shaped = false;
    for (Object* o : changed) shaped = shaped || o->shaped_;
    d_->rt_->physics().world_changed(shaped);
    for (Object* o : changed) {
        // An earlier callback may have destroyed this object or toggled it again, so both states
        // are read afresh.
        if (o->destroyed()) continue;
        if (o->active_)
            d_->rt_->object_activated(*o);
        else
            d_->rt_->object_deactivated(*o);
    }
    changed.clear();
    d_->rt_->active_changed_.swap(changed);
}

// Stops where the result is unchanged, since descendants take nothing else from above. Switching a
// parent on thus leaves a child whose own flag is off, and all below it, inactive.
void Object::refresh_active(bool parent_active, std::vector<Object*>& changed) {
    bool now = parent_active && active_self_;
    if (now == active_) return;
    active_ = now;
    d_->rt_->refresh(*this);
    changed.push_back(this);
    for (Object* c : d_->children_) c->refresh_active(now, changed);
}

Object& Object::first_child() const {
    if (d_->children_.empty()) throw SceneError("object '" + local_path() + "' has no child");
    return *d_->children_.front();
}

void Object::set_visual(Value v) {
    const Value* vis = v.find("visual");
    const Value* shape = vis ? vis->find("shape") : nullptr;
    // `shape` points into `v`, so it is judged before the move. A shape that is not a string
    // counts as none.
    bool shaped = shape && shape->is_string();
    set_visual(std::move(v), shaped);
}

void Object::set_visual(Value v, bool shaped) {
    d_->visual_ = std::move(v);
    shaped_ = shaped;
    if (live_) d_->rt_->physics().structure_changed();
}

void Object::set_parent(Object* p) {
    if (live_) d_->rt_->physics().structure_changed();
    if (parent_)
        std::erase(parent_->d_->children_, this);
    else
        std::erase(d_->scene_->roots_, this);
    parent_ = p;
    if (p)
        p->d_->children_.push_back(this);
    else
        d_->scene_->roots_.push_back(this);
}

void Object::zone_moved() {
    d_->rt_->physics().zone_moved();
}

// Asking the parent may recompute it in turn, up to the nearest ancestor with a fresh cache. With
// an unturned parent at x = 10, a local x of 2 gives 12.
void Object::update_world() const {
    if (!parent_) {
        world_pos_ = d_->local_pos_;
        world_rot_ = d_->local_rot_;
    } else {
        Quat pr = parent_->rotation();
        world_pos_ = parent_->position() + pr.rotate(d_->local_pos_);
        world_rot_ = pr * d_->local_rot_;
    }
    world_stale_ = false;
}

void Object::move_to(Vec3 p) {
    mark_moved();
    if (!parent_) {
        d_->local_pos_ = p;
        return;
    }
    Quat inv = parent_->rotation();
    // Negating x, y and z inverts the rotation only for a quaternion of unit length. With an
    // unturned parent at x = 10, a target of 12 is stored as 2.
    inv.x = -inv.x, inv.y = -inv.y, inv.z = -inv.z;
    d_->local_pos_ = inv.rotate(p - parent_->position());
}

void Object::set_position(Vec3 p) {
    move_to(p);
    if (d_->rt_->tracing() && live_)
        d_->rt_->trace("place",
                       path() + " " + fmt_num(p.x) + " " + fmt_num(p.y) + " " + fmt_num(p.z));
}

void Object::set_rotation(Quat q) {
    mark_moved();
    if (!parent_) {
        d_->local_rot_ = q;
        return;
    }
    Quat inv = parent_->rotation();
    inv.x = -inv.x, inv.y = -inv.y, inv.z = -inv.z;
    d_->local_rot_ = inv * q;
}

// Compares the component's own class name, so a base class's name does not find it; the first one
// added wins.
Component* Object::get(std::string_view class_name) const {
    for (auto& c : d_->components_)
        if (c->desc() && c->desc()->name == class_name) return c.get();
    return nullptr;
}

Component& Object::add(std::unique_ptr<Component> c, const ClassDesc* desc) {
    c->object_ = this;
    c->rt_ = d_->rt_;
    if (desc) c->desc_ = desc;
    Component& ref = *c;
    d_->components_.push_back(std::move(c));
    if (live_) {
        d_->rt_->physics().structure_changed();
        ref.attach(*d_->rt_);
        if (active_)
            if (auto* b = dynamic_cast<Behaviour*>(&ref)) {
                b->awoken_ = true;
                d_->rt_->guard([&] { b->awake(); });
                // Read after awake(), so a behaviour that disables itself there gets no
                // on_enable().
                if (b->enabled_) d_->rt_->guard([&] { b->on_enable(); });
            }
    }
    return ref;
}

std::string Object::local_path() const {
    if (!parent_) return d_->name_;
    return parent_->local_path() + "/" + d_->name_;
}

std::string Object::path() const {
    return d_->scene_->name() + ":" + local_path();
}

// ---- Scene -----------------------------------------------------------------------------

Object& Scene::create(std::string name, Object* parent) {
    auto o = Object::make(*rt_, *this, std::move(name));
    // Stays good after the move below, which hands over the pointer and leaves the object in
    // place.
    Object& ref = *o;
    objects_.push_back(std::move(o));
    ref.parent_ = parent;
    (parent ? parent->d_->children_ : roots_).push_back(&ref);
    return ref;
}

Object& Scene::create_template(std::string name, Object* parent) {
    auto o = Object::make(*rt_, *this, std::move(name));
    Object& ref = *o;
    templates_.push_back(std::move(o));
    ref.parent_ = parent;
    (parent ? parent->d_->children_ : template_roots_).push_back(&ref);
    return ref;
}

void Scene::reserve_children(Object* parent, bool templ, std::size_t n) {
    // `n` counts the children still to come: with 3 present, 5 reserves room for 8.
    auto& list = parent ? parent->d_->children_ : templ ? template_roots_ : roots_;
    list.reserve(list.size() + n);
}

// Takes one name per level: "a/b" looks for "a" among the roots, then "b" among its children. The
// first match not destroyed is final, with no return to a later sibling of the same name. An empty
// path, or a trailing slash as in "a/", gives null.
Object* Scene::find_in(std::span<Object* const> roots, std::string_view path) {
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        Object* next = nullptr;
        for (Object* o : roots)
            if (o->name() == head && !o->destroyed()) {
                next = o;
                break;
            }
        if (!next) return nullptr;
        if (slash == std::string_view::npos) return next;
        path.remove_prefix(slash + 1);
        roots = next->children();
    }
    return nullptr;
}

Object* Scene::find(std::string_view path) const {
    return find_in(roots_, path);
}
Object* Scene::find_template(std::string_view path) const {
    return find_in(template_roots_, path);
}

}  // namespace slog
