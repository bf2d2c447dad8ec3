/*
 * Carries scenes and their objects through life: a load request only records a build index,
 * apply_load later builds the new scene and swaps it in, and make_live attaches components and
 * wakes behaviours. Copies made by instantiate join the same path. In the other direction, destroy
 * and unload both go through kill, which runs the closing callbacks and marks objects dead but
 * leaves their memory in place. Purge frees that memory afterwards, so pointers held during
 * callbacks stay valid until then. Trees moved to survivors_ outlast a change of the active scene.
 */
#include "platform/engine/runtime.h"

#include <algorithm>

#include "platform/engine/load_cache.h"
#include "platform/engine/scene_file.h"

namespace slog {

// ---- scenes ----------------------------------------------------------------------------

int Runtime::build_index(std::string_view name) const {
    // A name listed twice resolves to its first position; an unknown one gives -1, which
    // load_scene turns into a logged error.
    for (std::size_t i = 0; i < build_order_.size(); ++i)
        if (build_order_[i] == name) return static_cast<int>(i);
    return -1;
}

void Runtime::load_scene(std::string_view name) {
    int i = build_index(name);
    if (i < 0) {
        log_error("Scene '" + std::string(name) +
                  "' couldn't be loaded because it is not in the build order");
        return;
    }
    // The switch itself waits for apply_load, so the caller goes on running in its present scene.
    // A second request before then replaces this one.
    pending_load_ = i;
}

void Runtime::load_scene(int index) {
    if (index < 0 || index >= static_cast<int>(build_order_.size())) {
        log_error("Scene with build index " + std::to_string(index) +
                  " couldn't be loaded because it is not in the build order");
        return;
    }
    pending_load_ = index;
}

void Runtime::apply_load() {
    if (!pending_load_) return;
    int index = *pending_load_;
    // Cleared before the work starts: a failing scene is not tried again on the next call, and a
    // load requested by a callback during the switch is kept for that call.
    pending_load_.reset();
    std::unique_ptr<Scene> next;
    try {
        auto file = cfg_.scenes_dir / (build_order_[index] + ".json");
        next = cfg_.load_cache
                   ? load_scene_file(*this, *cfg_.load_cache->document(file), file, index)
                   : load_scene_file(*this, file, index);
    } catch (const std::exception& e) {
        // The new scene is built before the old one is unloaded, so after a failure active_ is
        // untouched and play goes on in it.
        log_error(e.what());
        ++failed_loads_;
        last_failed_load_ = "scene '" + build_order_[index] + "' could not be loaded: " + e.what();
        return;
    }
    if (active_) unload(*active_);
    activate_scene(std::move(next));
}

std::unique_ptr<Scene> Runtime::make_scene(std::string name, int build_index) {
    return std::make_unique<Scene>(*this, std::move(name), build_index);
}

// The scene passed must be the active one, because it is active_ that moves to dying_. That leaves
// active_ null, so activate_scene does not unload a second time after apply_load has done so.
void Runtime::unload(Scene& s) {
    for (auto& o : s.objects_)
        if (!o->destroyed()) kill(*o, false);
    dying_.push_back(std::move(active_));
}

void Runtime::activate_scene(std::unique_ptr<Scene> scene) {
    if (active_) unload(*active_);
    active_ = std::move(scene);
    if (tracing()) trace("scene", active_->name() + " " + std::to_string(active_->build_index()));
    // Iterates over a copy, since an awake callback may create, destroy or move roots and so
    // change roots_ during the loop.
    std::vector<Object*> roots(active_->roots_.begin(), active_->roots_.end());
    for (Object* r : roots) make_live(*r);
    start_pending();
}

void Runtime::make_live(Object& root) {
    // Depth-first, parents before children: the file order of a scene.
    std::vector<Object*> order;
    std::vector<Object*> stack{&root};
    bool shaped = false;
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        shaped = shaped || o->shaped_;
        // Children are pushed in reverse so that the first is popped first: a root with children A
        // (holding A1) and B comes out as root, A, A1, B.
        for (auto it = o->d_->children_.rbegin(); it != o->d_->children_.rend(); ++it)
            stack.push_back(*it);
    }
    physics_.world_changed(shaped);
    for (Object* o : order) {
        o->live_ = true;
        // Reads the parent's active_, which the parents-first order has already settled. An object
        // switched on under an inactive parent therefore stays inactive.
        o->active_ = o->active_self_ && (!o->parent_ || o->parent_->active_);
        for (auto& c : o->d_->components_) c->attach(*this);
    }
    // A separate pass, so every component of the tree is attached before the first awake runs. The
    // test is made per object because an earlier callback may have switched off or destroyed a
    // later one.
    for (Object* o : order)
        if (o->active_ && !o->destroyed()) object_activated(*o);
}

void Runtime::object_activated(Object& o) {
    maybe_unstarted_ = true;
    // Goes by index and reads the size anew each time, as a callback may add components and move
    // the vector's storage.
    for (std::size_t i = 0; i < o.d_->components_.size(); ++i) {
        Behaviour* b = o.d_->components_[i]->as_behaviour();
        if (!b) continue;
        if (!b->awoken_) {
            // Set before the call, so that a nested activation from inside awake cannot run it
            // twice. Awake runs even on a disabled behaviour; on_enable does not.
            b->awoken_ = true;
            guard([&] { b->awake(); });
        }
        // Tested after awake, which may itself have disabled the behaviour or deactivated or
        // destroyed its object.
        if (b->enabled_ && o.active_ && !o.destroyed()) guard([&] { b->on_enable(); });
    }
}

void Runtime::object_deactivated(Object& o) {
    for (std::size_t i = 0; i < o.d_->components_.size(); ++i) {
        Behaviour* b = o.d_->components_[i]->as_behaviour();
        if (!b) continue;
        if (b->awoken_ && b->enabled_) guard([&] { b->on_disable(); });
        stop_sequences(*b);
    }
}

void Runtime::dont_destroy_on_load(Object& o) {
    if (o.destroyed()) return;  // it would come back to life among the survivors
    // The whole tree moves, even when a child is passed in, because a parent and its children must
    // belong to the same scene.
    Object* root = &o;
    while (root->parent_) root = root->parent_;
    Scene& from = *root->d_->scene_;
    if (&from == survivors_.get()) return;
    physics_.structure_changed();  // the physics meets the survivors after the active scene
    std::vector<Object*> subtree{root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Object* c : subtree[i]->d_->children_) subtree.push_back(c);
    std::erase(from.roots_, root);
    survivors_->roots_.push_back(root);
    for (Object* m : subtree) {
        // Ownership lies in the scene's flat objects_ list, so each member's pointer is handed
        // over one by one; changing roots_ alone would let the old scene free the subtree.
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(),
                               [&](auto& p) { return p.get() == m; });
        if (it != from.objects_.end()) {
            survivors_->objects_.push_back(std::move(*it));
            from.objects_.erase(it);
        }
        m->d_->scene_ = survivors_.get();
    }
}

Object* Runtime::find(std::string_view path) const {
    return active_ ? active_->find(path) : nullptr;
}

// Searches the active scene only, so a tagged survivor is not found here, unlike in
// find_component.
Object* Runtime::find_tagged(std::string_view tag) const {
    if (!active_) return nullptr;
    for (auto& o : active_->objects_)
        if (o->active() && !o->destroyed() && o->tag() == tag) return o.get();
    return nullptr;
}

// Visits the active scene before the survivors. The index loop lets f create objects, which may
// then be visited too.
void Runtime::for_each_live(const std::function<void(Object&)>& f) const {
    for (Scene* s : {active_.get(), survivors_.get()})
        if (s)
            for (std::size_t i = 0; i < s->objects_.size(); ++i)
                if (Object* o = s->objects_[i].get(); o->live_ && !o->destroyed()) f(*o);
}

Component* Runtime::find_component(std::string_view class_name) const {
    Component* found = nullptr;
    for_each_live([&](Object& o) {
        // The walk cannot be cut short, so later objects are merely passed over once a match is
        // held.
        if (!found && o.active())
            if (Component* c = o.get(class_name)) found = c;
    });
    return found;
}

Component& Runtime::add_component(Object& o, std::string_view class_name) {
    const ClassDesc* d = cfg_.classes ? cfg_.classes->find(class_name) : nullptr;
    if (!d) throw SceneError("unknown component type '" + std::string(class_name) + "'");
    return o.add(d->create(pool_.get()), d);
}

Object& Runtime::instantiate(Object& original, Object* parent) {
    if (!active_) throw SceneError("no active scene to copy '" + original.name() + "' into");
    // Pairs each source object with its copy, for redirecting references once the whole tree
    // exists.
    std::vector<std::pair<Object*, Object*>> map;
    std::function<Object&(Object&, Object*, bool)> copy = [&](Object& src, Object* par,
                                                              bool root) -> Object& {
        Object& dst = active_->create(root ? src.name() + "(Clone)" : src.name(), par);
        dst.d_->tag_ = src.d_->tag_;
        dst.active_self_ = src.active_self_;
        dst.d_->local_pos_ = src.d_->local_pos_;
        dst.d_->local_rot_ = src.d_->local_rot_;
        dst.d_->visual_ = src.d_->visual_;
        dst.shaped_ = src.shaped_;
        map.push_back({&src, &dst});
        for (auto& c : src.d_->components_) {
            auto cc = c->clone();
            // The clone carries the source's progress flags; without this reset the copy would
            // never get its own awake.
            if (auto* b = dynamic_cast<Behaviour*>(cc.get())) b->awoken_ = b->started_ = false;
            cc->object_ = &dst;
            cc->rt_ = this;
            dst.d_->components_.push_back(std::move(cc));
        }
        for (Object* ch : src.d_->children_) copy(*ch, &dst, false);
        return dst;
    };
    Object& root = copy(original, parent, true);
    // References inside the copied tree turn to the copies, others stay. If a Gun points at its
    // child Barrel and at a Player elsewhere, the copy points at its own Barrel and the same
    // Player.
    Remap remap = [&](Object* o) -> Object* {
        for (auto& [from, to] : map)
            if (from == o) return to;
        return o;
    };
    for (auto& [from, to] : map)
        for (auto& c : to->d_->components_)
            if (c->desc())
                for (auto& f : c->desc()->fields) f.remap(*c, remap);
    if (tracing()) trace("copy", original.name() + " " + root.path());
    // Under a parent that is not live yet, the copy waits and goes live with that parent's tree.
    if (!parent || parent->live_) make_live(root);
    return root;
}

void Runtime::destroy(Object& o) {
    if (o.destroyed()) return;
    // Traced before the unlinking below, while the object still hangs in its tree.
    if (tracing()) trace("destroy", o.path());
    if (o.parent_)
        std::erase(o.parent_->d_->children_, &o);
    else
        std::erase(o.d_->scene_->roots_, &o);
    kill(o, true);
}

void Runtime::kill(Object& o, bool traced) {
    // Children first lose their life with the parent; nothing sees a half-destroyed object.
    std::vector<Object*> subtree{&o};
    bool shaped = false;
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        shaped = shaped || subtree[i]->shaped_;
        for (Object* c : subtree[i]->d_->children_) subtree.push_back(c);
    }
    physics_.world_changed(shaped);
    for (Object* m : subtree) {
        if (m->destroyed()) continue;
        bool was_active = m->active_;
        m->active_ = false;
        if (m->live_) refresh(*m);
        for (auto& c : m->d_->components_) {
            if (Behaviour* b = c->as_behaviour()) {
                // Only a behaviour that was enabled on an active object hears on_disable, while
                // on_destroy goes to each one that has awoken. One that never awoke hears neither.
                if (was_active && b->awoken_ && b->enabled_) guard([&] { b->on_disable(); });
                if (b->awoken_) guard([&] { b->on_destroy(); });
                stop_sequences(*b);
                cancel_invoke(*b, {});
            }
            if (m->live_) c->detach(*this);
        }
        m->life_record().alive = false;
    }
    // Despite its name, the flag decides whether purge must free this tree. Unload passes false
    // because dying_ already owns the whole scene.
    if (traced) to_destroy_.push_back(&o);
}

void Runtime::purge() {
    for (int k = 0; k < kHookCount; ++k) {
        HookList& h = hooks_[k];
        if (!h.holes) continue;
        std::size_t n = 0;
        for (const HookList::Slot& slot : h.slots)
            if (slot.b) {
                // Closing the gaps moves slots, so each behaviour's stored index follows: of A,
                // hole, C, the last goes from index 2 to 1.
                slot.b->slots_.hook[k] = static_cast<uint32_t>(n);
                h.slots[n++] = slot;
            }
        h.slots.resize(n);
        h.holes = false;
    }
    physics_.compact();
    // Destroyed objects first: an unloaded scene may still own some of them (a zone destroyed
    // and a load asked for between two frames), and freeing the scene would leave them dangling.
    for (Object* o : to_destroy_) {
        // The subtree stays owned by its scene's list; free it there.
        std::vector<Object*> subtree{o};
        // A child destroyed earlier was unlinked from its parent and has its own entry, so it is
        // not reached again through the parent here.
        for (std::size_t i = 0; i < subtree.size(); ++i)
            for (Object* c : subtree[i]->d_->children_) subtree.push_back(c);
        Scene& s = *o->d_->scene_;
        std::erase_if(s.objects_, [&](auto& p) {
            return std::find(subtree.begin(), subtree.end(), p.get()) != subtree.end();
        });
    }
    to_destroy_.clear();
    dying_.clear();
}

}  // namespace slog
