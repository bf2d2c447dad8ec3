// The world on the physics library: the one file that includes it. Single-threaded and stepped
// once per fixed physics step, so the same inputs give the same motion.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "platform/engine/runtime.h"
#include "platform/physics/library_steps.h"
#include "platform/physics/physics.h"
#include "platform/terrain/terrain.h"

namespace slog {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kWallHeight = 60;
constexpr float kNear = 60;        // a field is built once a body comes this close to it
constexpr float kFallDepth = 500;  // off every terrain and this far below them all: lost

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 sl(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
Quat sl(const btQuaternion& q) {
    return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
            static_cast<float>(q.w())};
}
bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool near(Vec3 a, Vec3 b) {
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f &&
           std::abs(a.z - b.z) < 1e-3f;
}
bool near(Quat a, Quat b) {
    float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d > 1 - 1e-6f;
}

const std::string_view* visual_shape(const Object& o, const Value** vis) {
    *vis = o.visual().find("visual");
    const Value* s = *vis ? (*vis)->find("shape") : nullptr;
    return s && s->is_string() ? &s->as_string() : nullptr;
}

// A box of a collider in its object's frame.
struct LocalBox {
    Vec3 centre, size;
};

// The solid parts of a piece of scenery, from the same numbers the window draws it with.
std::vector<LocalBox> solid_parts(std::string_view shape, const Value* vis) {
    Vec3 s = visual_size(vis);
    const Value* solid = vis->find("solid");
    if (solid && solid->is_bool() && !solid->as_bool()) return {};
    bool forced = solid && solid->is_bool() && solid->as_bool();
    float thin = std::min({s.x, s.y, s.z});
    if (shape == "tree") return {{{0, 0.3f * s.y, 0}, {0.2f * s.x, 0.6f * s.y, 0.2f * s.z}}};
    if (shape == "rock") return {{{0, 0.38f * s.y, 0}, {0.8f * s.x, 0.75f * s.y, 0.8f * s.z}}};
    if (shape == "building") {
        float body = 0.8f * s.y;
        return {{{0, body * 0.5f, 0}, {s.x, body + 0.2f * s.y, s.z}}};
    }
    if (shape == "tunnel")
        return {{{-0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}},
                {{0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}},
                {{0, 0.94f * s.y, 0}, {s.x, 0.12f * s.y, s.z}}};
    // Posts, crates and walls are solid; decals, panels and banners are not.
    if (shape == "box" && (forced || thin >= 1.0f)) return {{{0, 0, 0}, s}};
    if (shape == "cylinder" && (forced || (std::min(s.x, s.z) >= 0.3f && s.y >= 1)))
        return {{{0, 0, 0}, s}};
    if (forced) return {{{0, 0, 0}, s}};
    return {};
}

// Moved props that the truck meets but cannot push: buses, parked and dump trucks.
bool is_moved_prop(std::string_view shape) {
    return shape == "bus" || shape == "truck";
}

struct Piece {
    std::shared_ptr<const Life> life;  // keeps the key's address from being reused
    Object* obj = nullptr;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> bodies;
    std::vector<std::unique_ptr<btMotionState>> motion;
    std::vector<btVector3> offsets;  // each kinematic box's centre in the object's frame
    std::shared_ptr<const HeightField> field;
    bool kinematic = false;
    bool seen = false;
};

// The world's twin of one RigidBody.
struct Twin {
    RigidBody* rb = nullptr;
    bool wheeled = false, kinematic = false, in_world = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<WheelRays> rays;
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<HitchJoint> joint;  // the hitch to the towing body
    const RigidBody* tower = nullptr;
    Vec3 pos, vel;  // what the physics last wrote to the object and the component
    Quat rot;
    float ride = 0, rest = 0;
    Vec3 sound_pos;  // where the body last was with a finite state, and its heading there
    Quat sound_rot;
    bool said_not_finite = false, said_fell_off = false;  // logged once each
};

// The library's pools for contact manifolds and collision algorithms: its default of 4,096 each
// is 4 MB, zeroed when the world is made, a fresh page at a time. No tour keeps more than six
// pairs at once; past the pools the library takes memory from the heap as it goes.
btDefaultCollisionConstructionInfo bullet_pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 32;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
    return info;
}

// A fixed static: no mass, not moved by game code, asleep from the moment it is added.
bool fixed_static(const btCollisionObject* o) {
    return o->isStaticObject() && !o->isKinematicObject();
}

// The library walks every collision object in several loops of each step (kinematic state,
// bounds, islands) though for fixed statics each loop does nothing: they never wake, never move
// and never join an island. A level has hundreds of them and a handful of bodies, so this world
// keeps its own list of everything else and runs those loops over that list alone, in the
// library's order (that of the collision object array), so each step does the same work.
class StepWorld : public btDiscreteDynamicsWorld {
  public:
    StepWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
              btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), islands_(*this) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = &islands_;
        m_ownsIslandManager = false;
    }

    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        if (quiet_) {
            // Only statics that skip statics and kinematic pieces that skip both stay quiet:
            // no two of them ever pair.
            constexpr int kStatic = btBroadphaseProxy::StaticFilter;
            constexpr int kKinematic = btBroadphaseProxy::KinematicFilter;
            bool quiet = (group == kStatic && !(mask & kStatic)) ||
                         (group == kKinematic && !(mask & (kStatic | kKinematic)));
            btVector3 lo, hi;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
            for (int i = 0; i < 3; ++i)
                quiet = quiet && std::isfinite(lo[i]) && std::isfinite(hi[i]);
            if (!quiet) end_quiet_adds();
        }
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        if (fixed_static(o)) {
            o->setCompanionId(-2);  // what the library's island pass leaves on a static
            ++statics_version_;
        } else {
            movers_.push_back(o);
        }
        movers_sorted_ = false;
    }
    void removeRigidBody(btRigidBody* b) override {
        forget(b);
        btDiscreteDynamicsWorld::removeRigidBody(b);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        forget(o);
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }
    uint64_t statics_version() const { return statics_version_; }

    // The broadphase searches its tree at every proxy it makes, for pairs with the others. Into
    // a world that held nothing, a sync adds statics, kinematic pieces and the plane, whose
    // filters exclude one another: the searches pair nothing and only count, for each newcomer,
    // the leaves its box overlaps (a count the broadphase's next clean-up reads). Between these
    // two calls the searches are deferred and the same count is taken at the end in one walk of
    // the tree, each overlapping pair once. A removal, a newcomer of any other filter or a box
    // that is not finite (where the walk's pruning might differ) ends it early.
    void begin_quiet_adds() {
        if (getNumCollisionObjects() != 0) return;
        auto* bp = static_cast<btDbvtBroadphase*>(getBroadphase());
        quiet_ = true;
        quiet_pairs_ = bp->m_newpairs;
        bp->m_deferedcollide = true;
    }
    void end_quiet_adds() {
        if (!quiet_) return;
        quiet_ = false;
        auto* bp = static_cast<btDbvtBroadphase*>(getBroadphase());
        bp->m_deferedcollide = false;
        struct Count : btDbvt::ICollide {
            int n = 0;
            void Process(const btDbvtNode*, const btDbvtNode*) override { ++n; }
        } count;
        bp->m_sets[0].collideTT(bp->m_sets[0].m_root, bp->m_sets[0].m_root, count);
        bp->m_newpairs = quiet_pairs_ + count.n;
    }

    // What rayTest finds, with the fixed statics taken from `near` instead of a walk down the
    // broadphase: the same candidates pass the same bounds test and the same narrow phase, and
    // the closest hit does not depend on the order they are met in.
    void ray_test_near(const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& cb, WheelRays::Near& near);

    // Everything but the fixed statics, in collision-object-array order (a removal swaps the
    // last object into the gap, so the order is taken afresh after any addition or removal).
    const std::vector<btCollisionObject*>& movers() {
        if (!movers_sorted_) {
            std::sort(movers_.begin(), movers_.end(), [](auto* a, auto* b) {
                return a->getWorldArrayIndex() < b->getWorldArrayIndex();
            });
            movers_sorted_ = true;
        }
        return movers_;
    }

    void saveKinematicState(btScalar dt) override {
        for (btCollisionObject* o : movers()) {
            btRigidBody* body = btRigidBody::upcast(o);
            if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(dt);
        }
    }
    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
        for (btCollisionObject* o : movers())
            if (o->isActive()) updateSingleAabb(o);
    }

  private:
    void forget(btCollisionObject* o) {
        end_quiet_adds();
        if (fixed_static(o))
            ++statics_version_;
        else
            std::erase(movers_, o);
        movers_sorted_ = false;
    }
    bool quiet_ = false;
    int quiet_pairs_ = 0;
    struct Islands : btSimulationIslandManager {
        StepWorld& w;
        explicit Islands(StepWorld& world) : w(world) {}
        void updateActivationState(btCollisionWorld* cw, btDispatcher* d) override {
            int index = 0;
            for (btCollisionObject* o : w.movers()) {
                if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
                o->setCompanionId(-1);
                o->setHitFraction(1);
            }
            initUnionFind(index);
            findUnions(d, cw);
        }
        void storeIslandActivationState(btCollisionWorld*) override {
            int index = 0;
            for (btCollisionObject* o : w.movers_) {  // sorted by updateActivationState
                if (!o->isStaticOrKinematicObject()) {
                    o->setIslandTag(getUnionFind().find(index));
                    getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                    o->setCompanionId(-1);
                    ++index;
                } else {
                    o->setIslandTag(-1);
                    o->setCompanionId(-2);
                }
            }
        }
    };
    std::vector<btCollisionObject*> movers_;
    bool movers_sorted_ = true;  // until an object comes or goes
    uint64_t statics_version_ = 0;
    Islands islands_;
};

void StepWorld::ray_test_near(const btVector3& from, const btVector3& to,
                              btCollisionWorld::RayResultCallback& cb, WheelRays::Near& near) {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    bool inside = lo.x() >= near.lo.x() && lo.y() >= near.lo.y() && lo.z() >= near.lo.z() &&
                  hi.x() <= near.hi.x() && hi.y() <= near.hi.y() && hi.z() <= near.hi.z();
    if (!inside || near.version != statics_version_) {
        constexpr btScalar kPad = 8;  // metres round the rays: found again every few metres
        near.lo = lo - btVector3(kPad, kPad, kPad);
        near.hi = hi + btVector3(kPad, kPad, kPad);
        near.version = statics_version_;
        near.statics.clear();
        struct Collect : btBroadphaseAabbCallback {
            std::vector<btCollisionObject*>& out;
            explicit Collect(std::vector<btCollisionObject*>& o) : out(o) {}
            bool process(const btBroadphaseProxy* p) override {
                auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
                if (fixed_static(o)) out.push_back(o);
                return true;
            }
        } collect(near.statics);
        getBroadphase()->aabbTest(near.lo, near.hi, collect);
    }
    // The ray as the library's own ray test sets it up.
    btTransform ray_from, ray_to;
    ray_from.setIdentity();
    ray_from.setOrigin(from);
    ray_to.setIdentity();
    ray_to.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    btVector3 inv;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inv[i] < 0;
    }
    btScalar lambda_max = dir.dot(to - from);
    auto test = [&](btCollisionObject* o) {
        if (cb.m_closestHitFraction == btScalar(0)) return;
        btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (!cb.needsCollision(proxy)) return;
        btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar tmin = 1;
        if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambda_max)) return;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
            !(cb.m_flags & btTriangleRaycastCallback::kF_DisableHeightfieldAccelerator) &&
            static_cast<const FieldShape*>(shape)->ray(ray_from, ray_to, o, cb))
            return;
        rayTestSingle(ray_from, ray_to, o, shape, o->getWorldTransform(), cb);
    };
    for (btCollisionObject* o : near.statics) test(o);
    for (btCollisionObject* o : movers_) test(o);
}

void* WheelRays::castRay(const btVector3& from, const btVector3& to,
                         btVehicleRaycasterResult& result) {
    struct NotSelf : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        NotSelf(const btVector3& a, const btVector3& b, const btCollisionObject* s)
            : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || !o->hasContactResponse()) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    } cb(from, to, self_);
    world_.ray_test_near(from, to, cb, near_);
    if (!cb.hasHit()) return nullptr;
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (!body) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return body;
}

}  // namespace

struct Physics::World {
    btDefaultCollisionConfiguration config{bullet_pool_sizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    Solver solver;
    StepWorld dw{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::shared_ptr<const HeightField>> fields;
    std::unordered_map<const Life*, Piece> pieces;
    std::vector<const Life*> order;  // pieces in the order they came, for a stable world
    std::unique_ptr<btCollisionShape> plane_shape;
    std::unique_ptr<btRigidBody> plane;
    std::vector<std::unique_ptr<Twin>> twins;

    std::vector<Piece*> moving;  // the kinematic pieces, followed every step
    struct Rect {
        float x0, z0, x1, z1, y;
    };
    std::vector<Rect> far;  // terrains left unbuilt: no body near them at the last sync
    // Every terrain the last sync met, and whether a body was near it then.
    struct TerrainSeen {
        const Object* obj;
        std::shared_ptr<const Life> life;
        Vec3 centre, half;
        bool wanted;
    };
    std::vector<TerrainSeen> terrains_seen;
    float floor = 0;  // the lowest ground of every terrain, built or not
    bool near_far(Vec3 p) const {
        for (const Rect& r : far)
            if (p.x > r.x0 - kNear && p.x < r.x1 + kNear && p.z > r.z0 - kNear &&
                p.z < r.z1 + kNear)
                return true;
        return false;
    }

    World() {
        dw.setGravity({0, -kGravity, 0});
        // Static pieces never move: only bodies that are awake get their bounds refreshed.
        dw.setForceUpdateAllAabbs(false);
        dispatcher.setNearCallback(near_pair);
    }
    ~World() {
        for (auto& t : twins) drop(*t);
        for (auto& [k, p] : pieces) remove(p);
        if (plane) dw.removeRigidBody(plane.get());
    }

    void remove(Piece& p) {
        for (auto& b : p.bodies) {
            if (auto* rb = btRigidBody::upcast(b.get()))
                dw.removeRigidBody(rb);
            else
                dw.removeCollisionObject(b.get());
        }
        p.bodies.clear();
    }

    void unhitch(Twin& t) {
        if (t.joint) dw.removeConstraint(t.joint.get());
        t.joint.reset();
        t.tower = nullptr;
    }

    void drop(Twin& t) {
        unhitch(t);
        for (auto& o : twins)
            if (o->tower == t.rb) unhitch(*o);
        if (t.in_world) {
            if (t.vehicle) dw.removeAction(t.vehicle.get());
            dw.removeRigidBody(t.body.get());
        }
        t.in_world = false;
    }

    // One body's part of a step.
    void place(Twin& t, float dt);
    void drive(Twin& t, float dt);
    void couple(Twin& t, float dt);
    enum class Take { Moved, NotFinite, FellOff };
    Take take(Twin& t, float dt);
    void set_back(Twin& t, Vec3 at, float dt);
    std::optional<Vec3> nearest_ground(Vec3 p) const;

    Twin* twin_of(RigidBody* b) {
        for (auto& t : twins)
            if (t->rb == b) return t.get();
        return nullptr;
    }

    // Static pieces are bodies of no mass: the wheels' friction needs a body under them.
    void add_static(Piece& p, std::unique_ptr<btCollisionShape> shape, const btTransform& at,
                    float friction) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shape.get());
        ci.m_startWorldTransform = at;
        ci.m_friction = friction;
        auto o = std::make_unique<btRigidBody>(ci);
        dw.addRigidBody(o.get(), btBroadphaseProxy::StaticFilter,
                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        o->setActivationState(ISLAND_SLEEPING);
        p.shapes.push_back(std::move(shape));
        p.bodies.push_back(std::move(o));
    }

    void build_terrain(Piece& p) {
        const HeightField& f = *p.field;
        auto shape =
            std::make_unique<FieldShape>(f.nx, f.nz, f.heights.data(), f.min_height, f.max_height);
        shape->setLocalScaling({f.cell, 1, f.cell});
        btTransform at;
        at.setIdentity();
        at.setOrigin(bt(f.origin + Vec3{f.width() * 0.5f, (f.min_height + f.max_height) * 0.5f,
                                        f.depth() * 0.5f}));
        add_static(p, std::move(shape), at, 1.0f);
        // An invisible wall round the field: nothing leaves the terrain.
        float lo = f.origin.y + f.min_height - 20, h = kWallHeight + f.max_height - f.min_height;
        float cx = f.origin.x + f.width() * 0.5f, cz = f.origin.z + f.depth() * 0.5f;
        struct W {
            float x, z, sx, sz;
        } walls[] = {{f.origin.x - 1, cz, 2, f.depth() + 4},
                     {f.origin.x + f.width() + 1, cz, 2, f.depth() + 4},
                     {cx, f.origin.z - 1, f.width() + 4, 2},
                     {cx, f.origin.z + f.depth() + 1, f.width() + 4, 2}};
        for (auto& w : walls) {
            btTransform t;
            t.setIdentity();
            t.setOrigin({w.x, lo + h * 0.5f, w.z});
            add_static(p,
                       std::make_unique<btBoxShape>(btVector3(w.sx * 0.5f, h * 0.5f, w.sz * 0.5f)),
                       t, 0.3f);
        }
    }

    void build_parts(Piece& p, const std::vector<LocalBox>& parts, bool kinematic) {
        Object& o = *p.obj;
        btTransform base(bt(o.rotation()), bt(o.position()));
        for (const LocalBox& b : parts) {
            Vec3 h = b.size * 0.5f;
            auto shape = std::make_unique<btBoxShape>(
                btVector3(std::max(h.x, 0.05f), std::max(h.y, 0.05f), std::max(h.z, 0.05f)));
            btTransform local;
            local.setIdentity();
            local.setOrigin(bt(b.centre));
            if (!kinematic) {
                add_static(p, std::move(shape), base * local, 0.6f);
                continue;
            }
            // Kinematic: the body follows its object; the world works out its velocity.
            auto motion = std::make_unique<btDefaultMotionState>(base * local);
            btRigidBody::btRigidBodyConstructionInfo ci(0, motion.get(), shape.get());
            auto body = std::make_unique<btRigidBody>(ci);
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setFriction(0.6f);
            dw.addRigidBody(body.get(), btBroadphaseProxy::KinematicFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^
                                btBroadphaseProxy::KinematicFilter);
            p.shapes.push_back(std::move(shape));
            p.motion.push_back(std::move(motion));
            p.bodies.push_back(std::move(body));
            p.offsets.push_back(bt(b.centre));
            p.kinematic = true;
        }
    }

    // Moves kinematic props to where their objects are now.
    void follow(Piece& p) {
        if (!p.kinematic) return;
        Object& o = *p.obj;
        btTransform base(bt(o.rotation()), bt(o.position()));
        for (std::size_t i = 0; i < p.motion.size(); ++i) {
            btTransform local;
            local.setIdentity();
            local.setOrigin(p.offsets[i]);
            p.motion[i]->setWorldTransform(base * local);
        }
    }

    std::optional<float> ground(float x, float z) const {
        if (fields.empty() && far.empty()) return 0.0f;
        for (auto& f : fields)
            if (f->contains(x, z)) return f->height_at(x, z);
        return std::nullopt;
    }
};

// The physics library's world comes with the first step or sync: a runtime that never steps (a
// `check`, a scene listing) never pays for its pools.
Physics::Physics() = default;

Physics::World& Physics::world() {
    if (!world_) world_ = std::make_unique<World>();
    return *world_;
}
Physics::~Physics() = default;

void Physics::forget(RigidBody* b) {
    if (!world_) return;
    auto& tw = world_->twins;
    for (auto it = tw.begin(); it != tw.end(); ++it)
        if ((*it)->rb == b) {
            world_->drop(**it);
            tw.erase(it);
            return;
        }
}

std::span<const std::shared_ptr<const HeightField>> Physics::terrains() const {
    if (!world_) return {};
    return world_->fields;
}

std::size_t Physics::static_count() const {
    if (!world_) return 0;
    std::size_t n = world_->plane ? 1 : 0;
    for (auto& [k, p] : world_->pieces) n += p.bodies.size();
    return n;
}

std::optional<float> Physics::ground_height(float x, float z) const {
    if (!world_) return 0.0f;  // nothing synced yet: the flat plane
    return world_->ground(x, z);
}

bool Physics::inside_world(Vec3 p) const {
    if (!world_ || (world_->fields.empty() && world_->far.empty())) return true;
    for (auto& f : world_->fields)
        if (f->contains(p.x, p.z)) return true;
    return false;
}

std::optional<Vec3> Physics::ray(Vec3 from, Vec3 to) const {
    return ray(from, to, {});
}

std::optional<Vec3> Physics::ray(Vec3 from, Vec3 to, std::span<const Object* const> ignore) const {
    if (!world_) return std::nullopt;
    struct Past : btCollisionWorld::ClosestRayResultCallback {
        std::vector<const btCollisionObject*> skip;
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (std::find(skip.begin(), skip.end(), o) != skip.end()) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    } cb(bt(from), bt(to));
    for (auto& t : world_->twins)
        if (t->in_world &&
            std::find(ignore.begin(), ignore.end(), &t->rb->object()) != ignore.end())
            cb.skip.push_back(t->body.get());
    world_->dw.rayTest(bt(from), bt(to), cb);
    if (!cb.hasHit()) return std::nullopt;
    return sl(cb.m_hitPointWorld);
}

namespace {

// A body near a terrain (on it or within kNear of its edge) has it built.
bool wanted_near(std::span<RigidBody* const> bodies, Vec3 c, Vec3 half) {
    for (RigidBody* b : bodies) {
        if (!b || !b->object().active() || b->is_kinematic) continue;
        Vec3 p = b->object().position();
        if (std::abs(p.x - c.x) < half.x + kNear && std::abs(p.z - c.z) < half.z + kNear)
            return true;
    }
    return false;
}

}  // namespace

bool Physics::terrains_wanted_changed() const {
    for (auto& t : world_->terrains_seen)
        if (!t.life->alive || !t.obj->active() || !(t.obj->position() == t.centre) ||
            wanted_near(bodies_, t.centre, t.half) != t.wanted)
            return true;
    return false;
}

void Physics::sync(Runtime& rt) {
    synced_version_ = world_version_;
    structure_changed_ = activity_changed_ = false;
    World& w = world();
    struct Quiet {
        StepWorld& dw;
        explicit Quiet(StepWorld& d) : dw(d) { dw.begin_quiet_adds(); }
        ~Quiet() { dw.end_quiet_adds(); }
    } quiet(w.dw);
    w.far.clear();
    w.terrains_seen.clear();
    for (auto& [k, p] : w.pieces) p.seen = false;
    // Terrains first: scenery stands on them.
    std::vector<std::shared_ptr<const HeightField>> fields;
    // Scenery with its visual and shape, looked up once.
    struct Scenery {
        Object* obj;
        const Value* vis;
        const std::string_view* shape;
    };
    std::vector<Scenery> scenery;
    rt.for_each_live([&](Object& o) {
        if (!o.active()) return;
        const Value* vis = nullptr;
        const std::string_view* shape = visual_shape(o, &vis);
        if (!shape) return;
        if (*shape == "terrain") {
            // Only the fields a body is on or near are built: a scene may hold many areas.
            Vec3 c = o.position(), half = visual_size(vis) * 0.5f;
            bool wanted = wanted_near(bodies_, c, half);
            w.terrains_seen.push_back({&o, o.life(), c, half, wanted});
            if (!wanted) {
                w.far.push_back({c.x - half.x, c.z - half.z, c.x + half.x, c.z + half.z, c.y});
                return;
            }
            auto f = terrain_of(rt, o);
            if (!f || f->nx < 2 || f->nz < 2) return;
            fields.push_back(f);
            auto [it, fresh] = w.pieces.try_emplace(o.life().get());
            Piece& p = it->second;
            p.seen = true;
            if (fresh || p.field != f) {
                if (!fresh) w.remove(p), p.shapes.clear();
                p.life = o.life();
                p.obj = &o;
                p.field = f;
                w.order.push_back(o.life().get());
                w.build_terrain(p);
            }
            return;
        }
        scenery.push_back({&o, vis, shape});
    });
    bool ground_changed = fields != w.fields;
    w.fields = std::move(fields);
    w.floor = std::numeric_limits<float>::max();
    for (auto& f : w.fields) w.floor = std::min(w.floor, f->origin.y + f->min_height);
    for (auto& r : w.far) w.floor = std::min(w.floor, r.y);
    for (const Scenery& sc : scenery) {
        Object& o = *sc.obj;
        const Value* vis = sc.vis;
        const std::string_view& shape = *sc.shape;
        bool moved = is_moved_prop(shape);
        if (moved && o.get<RigidBody>()) continue;  // a body of its own
        // Parts of a body (a trailer's load, a truck's lamps) ride with it: its box is theirs.
        bool part_of_body = false;
        for (Object* up = o.parent(); up && !part_of_body; up = up->parent())
            part_of_body = up->get<RigidBody>() != nullptr;
        if (part_of_body) continue;
        auto it = w.pieces.find(o.life().get());
        if (it != w.pieces.end() && !ground_changed) {
            it->second.seen = true;
            continue;
        }
        std::vector<LocalBox> parts;
        if (moved) {
            Vec3 s = visual_size(vis);
            parts = {{{0, s.y * 0.5f, 0}, s}};
        } else {
            parts = solid_parts(shape, vis);
        }
        if (parts.empty()) continue;
        // Scenery placed at ground level stands on the hills, its uphill side sunk in.
        if ((shape == "tree" || shape == "rock" || shape == "building") && o.position().y <= 0.5f) {
            Vec3 p = o.position(), s = visual_size(vis);
            float hx = s.x * 0.4f, hz = s.z * 0.4f;
            std::optional<float> lo = w.ground(p.x, p.z);
            for (auto [dx, dz] : {std::pair{-hx, -hz}, {hx, -hz}, {-hx, hz}, {hx, hz}})
                if (auto g = w.ground(p.x + dx, p.z + dz)) lo = lo ? std::min(*lo, *g) : *g;
            if (lo && *lo > 0.05f) o.move_to({p.x, *lo - 0.1f, p.z});
        }
        if (it != w.pieces.end()) {
            w.remove(it->second);
            it->second.shapes.clear();
            it->second.motion.clear();
            it->second.offsets.clear();
        }
        auto [at, fresh] = w.pieces.try_emplace(o.life().get());
        Piece& p = at->second;
        p.seen = true;
        p.life = o.life();
        p.obj = &o;
        if (fresh) w.order.push_back(o.life().get());
        w.build_parts(p, parts, moved);
    }
    std::vector<const Life*> kept;
    for (const Life* k : w.order) {
        auto it = w.pieces.find(k);
        if (it == w.pieces.end()) continue;
        if (!it->second.seen) {
            w.remove(it->second);
            w.pieces.erase(it);
        } else if (std::find(kept.begin(), kept.end(), k) == kept.end()) {
            kept.push_back(k);
        }
    }
    w.order = std::move(kept);
    w.moving.clear();
    for (const Life* k : w.order)
        if (Piece& p = w.pieces.find(k)->second; p.kinematic) w.moving.push_back(&p);
    // A scene without terrain drives on the flat plane at 0.
    if (w.fields.empty() && w.far.empty() && !w.plane) {
        w.plane_shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, w.plane_shape.get());
        ci.m_friction = 1.0f;
        w.plane = std::make_unique<btRigidBody>(ci);
        w.dw.addRigidBody(w.plane.get(), btBroadphaseProxy::StaticFilter,
                          btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        w.plane->setActivationState(ISLAND_SLEEPING);
    } else if ((!w.fields.empty() || !w.far.empty()) && w.plane) {
        w.dw.removeRigidBody(w.plane.get());
        w.plane.reset();
    }
}

namespace {

constexpr float kTyreGrip = 1.1f;  // friction of a stock tyre on the road

// A body's own tyres; nonsense (NaN, below 0) grips like none at all.
float tyre_grip(const RigidBody& b) {
    return b.grip > 0 ? b.grip : 0.0f;
}

std::unique_ptr<Twin> make_twin(StepWorld& dw, RigidBody& b) {
    auto t = std::make_unique<Twin>();
    t->rb = &b;
    t->wheeled = b.wheeled && !b.is_kinematic;
    t->kinematic = b.is_kinematic;
    Vec3 half = (t->wheeled ? b.chassis : b.size) * 0.5f;
    half = {std::max(half.x, 0.05f), std::max(half.y, 0.05f), std::max(half.z, 0.05f)};
    t->shape = std::make_unique<btBoxShape>(bt(half));
    float mass = t->kinematic ? 0.0f : std::max(b.mass, 1.0f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) t->shape->calculateLocalInertia(mass, inertia);
    t->motion = std::make_unique<btDefaultMotionState>();
    btRigidBody::btRigidBodyConstructionInfo ci(mass, t->kinematic ? t->motion.get() : nullptr,
                                                t->shape.get(), inertia);
    t->body = std::make_unique<btRigidBody>(ci);
    t->body->setActivationState(DISABLE_DEACTIVATION);
    if (t->kinematic) {
        t->body->setCollisionFlags(t->body->getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        return t;
    }
    if (!t->wheeled) {
        // A plain body slides upright: it keeps the velocity it is given, less its drag.
        t->body->setAngularFactor(0);
        t->body->setFriction(0);
        return t;
    }
    t->body->setFriction(0.5f);
    t->body->setDamping(0, 0.2f);
    t->rays = std::make_unique<WheelRays>(dw, t->body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    t->vehicle = std::make_unique<Vehicle>(tuning, t->body.get(), t->rays.get());
    t->vehicle->setCoordinateSystem(0, 1, 2);
    // The springs hang from just inside the chassis floor.
    t->rest = b.suspension + 0.05f;
    t->ride = b.ride_height();
    float k = std::max(b.stiffness, 1.0f);
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2;
        float x = (i % 2 == 0 ? -1.0f : 1.0f) * b.track * 0.5f;
        float z = (front ? 1.0f : -1.0f) * b.wheel_base * 0.5f;
        btWheelInfo& wi = t->vehicle->addWheel({x, -half.y + 0.05f, z}, {0, -1, 0}, {-1, 0, 0},
                                               t->rest, b.wheel_radius, tuning, front);
        wi.m_suspensionStiffness = k;
        wi.m_wheelsDampingCompression = 0.5f * std::sqrt(k);
        wi.m_wheelsDampingRelaxation = 0.8f * std::sqrt(k);
        wi.m_maxSuspensionTravelCm = t->rest * 100 * 0.8f;
        wi.m_maxSuspensionForce = mass * kGravity * 4;
        wi.m_frictionSlip = kTyreGrip * tyre_grip(b);
        wi.m_rollInfluence = b.roll_influence > 0 ? std::min(b.roll_influence, 1.0f) : 0.0f;
    }
    return t;
}

}  // namespace

// Sets the body's twin where game code put its object, at the velocity on the component.
void Physics::World::place(Twin& t, float dt) {
    RigidBody& b = *t.rb;
    Object& o = b.object();
    Vec3 pos = o.position();
    Quat rot = o.rotation();
    // Placed into the ground (a start point at 0 on a hill): lifted onto it.
    Vec3 half = (t.wheeled ? b.chassis : b.size) * 0.5f;
    float lowest = t.wheeled ? 0.0f : half.y;
    if (auto g = ground(pos.x, pos.z); g && pos.y - lowest < *g) {
        pos.y = *g + lowest;
        o.move_to(pos);
    }
    Vec3 centre = t.wheeled ? pos + rot.rotate({0, t.ride, 0}) : pos;
    // Whatever way up it was placed, the chassis ends above the ground, never in it: each
    // corner of its box is lifted clear of the ground under that corner, and no more, so
    // a truck set upright on its start point stays where it was put.
    float lift = 0;
    for (int c = 0; c < 8; ++c) {
        Vec3 corner{c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z};
        Vec3 at = centre + rot.rotate(corner);
        if (auto g = ground(at.x, at.z)) lift = std::max(lift, *g - at.y);
    }
    centre.y += lift;
    t.body->setWorldTransform(btTransform(bt(rot), bt(centre)));
    // A truck's vertical speed belongs to its springs where it was: it starts afresh on
    // the new spot, keeping only its speed along the ground.
    btVector3 v = bt(b.velocity);
    if (t.vehicle) v.setY(0);
    t.body->setLinearVelocity(v);
    t.body->setAngularVelocity({0, 0, 0});
    t.body->clearForces();
    if (t.vehicle) {
        t.vehicle->resetSuspension();
        for (int i = 0; i < t.vehicle->getNumWheels(); ++i)
            t.vehicle->updateWheelTransform(i, false);
        // The springs push from the first step on: a truck set down at rest stays at rest
        // instead of falling a step's worth before its wheels take the weight.
        t.vehicle->updateVehicle(dt);
    }
    t.pos = o.position();
    t.rot = o.rotation();
    t.vel = b.velocity;
    if (finite(t.pos) && std::isfinite(t.rot.x + t.rot.y + t.rot.z + t.rot.w)) {
        t.sound_pos = t.pos;
        t.sound_rot = t.rot;
    }
}

// What the game asks of a body for this step: its drag, and a vehicle's engine, brakes,
// steering and the grip of the ground under each tyre.
void Physics::World::drive(Twin& t, float dt) {
    RigidBody& b = *t.rb;
    btVector3 v = t.body->getLinearVelocity();
    if (!near(b.velocity, t.vel)) v = bt(b.velocity);
    // Drag is the game's brake: it damps the motion along the ground each step.
    float keep = 1.0f / (1.0f + b.drag() * dt);
    t.body->setLinearVelocity({v.x() * keep, v.y(), v.z() * keep});
    if (!t.vehicle) return;
    const VehicleDrive& d = b.drive;
    float per_wheel = std::max(b.mass, 1.0f) * dt * 0.25f;
    if (d.hold) {
        // Locked wheels hold on a slope: the tyres take gravity's pull along the ground,
        // which the wheels' friction alone lets creep by a step's worth at a time.
        btVector3 n(0, 0, 0);
        int touching = 0;
        for (int k = 0; k < t.vehicle->getNumWheels(); ++k) {
            const btWheelInfo& wi = t.vehicle->getWheelInfo(k);
            if (!wi.m_raycastInfo.m_isInContact) continue;
            n += wi.m_raycastInfo.m_contactNormalWS;
            ++touching;
        }
        if (touching >= 3 && n.length2() > 0) {
            n.normalize();
            btVector3 g = dw.getGravity();
            btVector3 along = g - n * g.dot(n);
            float limit = kTyreGrip * tyre_grip(b) * static_cast<float>(-g.dot(n));
            if (along.length() <= limit) t.body->applyCentralForce(-along * std::max(b.mass, 1.0f));
        }
    }
    for (int k = 0; k < 4; ++k) {
        btWheelInfo& wi = t.vehicle->getWheelInfo(k);
        t.vehicle->applyEngineForce(d.hold ? 0.0f : d.engine_force * 0.25f, k);
        t.vehicle->setBrake(per_wheel * (d.hold ? 30.0f : std::max(d.brake, 0.0f)), k);
        if (k < 2) t.vehicle->setSteeringValue(d.steer, k);
        float grip = 1;
        if (wi.m_raycastInfo.m_isInContact && !fields.empty()) {
            Vec3 c = sl(wi.m_raycastInfo.m_contactPointWS);
            for (auto& f : fields)
                if (f->contains(c.x, c.z)) {
                    grip = surface_grip(f->surface_at(c.x, c.z));
                    break;
                }
        }
        wi.m_frictionSlip = kTyreGrip * tyre_grip(b) * grip;
    }
}

// A trailer hangs on its tower once both are in the world; one found apart from its tower is
// set behind it first.
void Physics::World::couple(Twin& t, float dt) {
    RigidBody* b = t.rb;
    Object* tower_obj = b->hitch.present() ? b->hitch.raw() : nullptr;
    RigidBody* tower = tower_obj ? tower_obj->get<RigidBody>() : nullptr;
    Twin* tt = tower ? twin_of(tower) : nullptr;
    bool want = t.in_world && !t.kinematic && tt && tt->in_world && tt != &t;
    if (!want || t.tower != tower) unhitch(t);
    bool recouple = std::exchange(b->recouple, false);
    if (!want) return;
    // The coupling points in the bodies' frames, which sit at the chassis centre.
    Vec3 own = t.wheeled ? b->hitch_own - Vec3{0, t.ride, 0} : b->hitch_own;
    Vec3 at = tt->wheeled ? b->hitch_at - Vec3{0, tt->ride, 0} : b->hitch_at;
    const btTransform& tower_at = tt->body->getWorldTransform();
    float gap = sl(t.body->getWorldTransform() * bt(own) - tower_at * bt(at)).length();
    // Apart by more than a step's motion (a new coupling, or a tower that game code just
    // placed elsewhere): the trailer is set straight behind its tower at the tower's speed,
    // so the joint never has to yank it across the gap.
    if (recouple || gap > (t.joint ? std::max(b->hitch_snap, 0.05f) : 0.05f)) {
        Quat rot = sl(tower_at.getRotation());
        Vec3 centre = sl(tower_at * bt(at)) - rot.rotate(own);
        Object& o = b->object();
        o.set_position(t.wheeled ? centre - rot.rotate({0, t.ride, 0}) : centre);  // traced
        if (t.wheeled) o.set_rotation(rot);
        b->velocity = sl(tt->body->getLinearVelocity());
        place(t, dt);
    }
    bool made = !t.joint;
    if (made) {
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fa.setOrigin(bt(own));
        fb.setOrigin(bt(at));
        // Euler order X (pitch), Y (swing), Z (roll): Bullet keeps the middle angle within a
        // quarter turn, and the swing never needs more.
        t.joint = std::make_unique<HitchJoint>(*t.body, *tt->body, fa, fb, RO_XYZ);
        t.joint->setLinearLowerLimit({0, 0, 0});
        t.joint->setLinearUpperLimit({0, 0, 0});
        dw.addConstraint(t.joint.get(), true);
        t.tower = tower;
    }
    // Limits follow the component, so a level can loosen or tighten them while in play.
    auto rad = [](float deg) {
        float d = deg > 0 ? std::min(deg, 89.0f) : 0.0f;  // NaN too: a rigid coupling
        return static_cast<btScalar>(d * std::numbers::pi_v<float> / 180);
    };
    if (t.wheeled) {
        btScalar sw = rad(b->max_swing), pi = rad(b->max_pitch);
        // A limit holds through two solver rows that stay idle until the joint nears it or
        // swings toward it faster than about twelve times its distance a second (the solver's
        // stop term; faster still near the gimbal). While the coupling holds steady (the points
        // together and moving together, the tower a body whose motion is already known), an
        // axis far from its limit, with room for three times the angular speed the step starts
        // with, goes free for the step: those rows are never built, and the motion is the same.
        // A fresh or yanked coupling keeps them, as its pull can swing the trailer in one step.
        const btTransform& ta = t.body->getWorldTransform();
        btVector3 pa = ta * bt(own), pb = tower_at * bt(at);
        btVector3 slip = t.body->getVelocityInLocalPoint(pa - ta.getOrigin()) -
                         tt->body->getVelocityInLocalPoint(pb - tower_at.getOrigin());
        bool steady = !made && !tt->kinematic && (pa - pb).length2() < btScalar(0.02 * 0.02) &&
                      slip.length2() < btScalar(0.5 * 0.5);
        bool free_pitch = false, free_swing = false;
        if (steady) {
            t.joint->prepare();
            btScalar spin =
                (t.body->getAngularVelocity() - tt->body->getAngularVelocity()).length();
            btScalar reach = btScalar(0.25) + btScalar(0.5) * spin;
            free_pitch = std::abs(t.joint->getAngle(0)) < pi - reach;
            free_swing = std::abs(t.joint->getAngle(1)) < sw - reach;
        }
        // Lower above upper leaves an axis free; roll always is.
        t.joint->setAngularLowerLimit({free_pitch ? 1 : -pi, free_swing ? 1 : -sw, 1});
        t.joint->setAngularUpperLimit({free_pitch ? -1 : pi, free_swing ? -1 : sw, -1});
    } else {
        // A plain body never turns: limits on it would have nothing to move.
        t.joint->setAngularLowerLimit({1, 1, 1});
        t.joint->setAngularUpperLimit({-1, -1, -1});
    }
}

// Where a body that fell off the world goes: the nearest point of the nearest terrain, a little
// inside its edge, on its ground where the field is built.
std::optional<Vec3> Physics::World::nearest_ground(Vec3 p) const {
    std::optional<Vec3> best;
    float best_d = 0;
    auto consider = [&](float x0, float z0, float x1, float z1, float y) {
        float mx = std::min(10.0f, (x1 - x0) * 0.25f), mz = std::min(10.0f, (z1 - z0) * 0.25f);
        Vec3 at{std::clamp(p.x, x0 + mx, x1 - mx), y, std::clamp(p.z, z0 + mz, z1 - mz)};
        float d = std::hypot(at.x - p.x, at.z - p.z);
        if (!best || d < best_d) best = at, best_d = d;
    };
    for (auto& f : fields)
        consider(f->origin.x, f->origin.z, f->origin.x + f->width(), f->origin.z + f->depth(),
                 f->origin.y);
    for (const Rect& r : far) consider(r.x0, r.z0, r.x1, r.z1, r.y);
    if (best)
        if (auto g = ground(best->x, best->z)) best->y = *g;
    return best;
}

// Upright and at rest at `at`, facing the way it last faced while sound.
void Physics::World::set_back(Twin& t, Vec3 at, float dt) {
    RigidBody& b = *t.rb;
    Object& o = b.object();
    Vec3 fwd = t.sound_rot.rotate({0, 0, 1});
    o.move_to(at);
    o.set_rotation(Quat::yaw(std::atan2(fwd.x, fwd.z)));
    b.velocity = {};
    b.angular_velocity = {};
    if (t.vehicle)
        for (int k = 0; k < t.vehicle->getNumWheels(); ++k) {
            btWheelInfo& wi = t.vehicle->getWheelInfo(k);
            wi.m_rotation = wi.m_deltaRotation = 0;
            wi.m_wheelsSuspensionForce = 0;
        }
    // Out of the world and back in: its contacts and broadphase bounds, computed from the bad
    // state, go with it, and a body the world had set aside for its overflowing bounds is back.
    dw.removeRigidBody(t.body.get());
    t.body->forceActivationState(DISABLE_DEACTIVATION);
    dw.addRigidBody(t.body.get());
    place(t, dt);
    t.body->setInterpolationWorldTransform(t.body->getWorldTransform());
    t.body->setInterpolationLinearVelocity(t.body->getLinearVelocity());
    t.body->setInterpolationAngularVelocity({0, 0, 0});
}

// The step's result back on the object and its component. A state that stopped being finite
// never reaches the scene: the body goes back where it last was sound. One that fell off every
// terrain goes back onto the nearest.
Physics::World::Take Physics::World::take(Twin& t, float dt) {
    RigidBody& b = *t.rb;
    Object& o = b.object();
    {
        const btTransform& tr = t.body->getWorldTransform();
        btQuaternion q = tr.getRotation();
        if (!finite(tr.getOrigin()) || !finite(btVector3(q.x(), q.y(), q.z())) ||
            !std::isfinite(q.w()) || !finite(t.body->getLinearVelocity()) ||
            !finite(t.body->getAngularVelocity())) {
            set_back(t, t.sound_pos, dt);
            return Take::NotFinite;
        }
    }
    {
        btVector3 c = t.body->getWorldTransform().getOrigin();
        Vec3 p = sl(c);
        bool off = !fields.empty() || !far.empty();
        for (auto& f : fields) off = off && !f->contains(p.x, p.z);
        for (const Rect& r : far)
            off = off && !(p.x >= r.x0 && p.x <= r.x1 && p.z >= r.z0 && p.z <= r.z1);
        if (off && p.y < floor - kFallDepth) {
            if (auto at = nearest_ground(p)) {
                set_back(t, *at, dt);
                return Take::FellOff;
            }
        }
    }
    {
        // Through the ground somehow (a wild collision): back on top of it at once.
        btVector3 c = t.body->getWorldTransform().getOrigin();
        auto g = ground(static_cast<float>(c.x()), static_cast<float>(c.z()));
        if (g && c.y() < *g - 10) {
            Vec3 fwd = sl(t.body->getWorldTransform().getBasis().getColumn(2));
            Quat upright = Quat::yaw(std::atan2(fwd.x, fwd.z));
            o.move_to({static_cast<float>(c.x()), *g, static_cast<float>(c.z())});
            o.set_rotation(upright);
            b.velocity = {};
            place(t, dt);
        }
    }
    const btTransform& tr = t.body->getWorldTransform();
    Quat rot = sl(tr.getRotation());
    Vec3 centre = sl(tr.getOrigin());
    o.move_to(t.wheeled ? centre - rot.rotate({0, t.ride, 0}) : centre);
    if (t.wheeled) o.set_rotation(rot);
    t.pos = o.position();
    t.rot = o.rotation();
    b.velocity = sl(t.body->getLinearVelocity());
    t.vel = b.velocity;
    b.angular_velocity = sl(t.body->getAngularVelocity());
    b.up = rot.rotate({0, 1, 0});
    t.sound_pos = t.pos;
    t.sound_rot = t.rot;
    if (!t.vehicle) return Take::Moved;
    float rest =
        t.rest - std::min(kGravity / (4 * std::max(b.stiffness, 1.0f)), b.suspension * 0.6f);
    for (int k = 0; k < 4 && k < t.vehicle->getNumWheels(); ++k) {
        const btWheelInfo& wi = t.vehicle->getWheelInfo(k);
        WheelState& ws = b.wheels[k];
        ws.touching = wi.m_raycastInfo.m_isInContact;
        ws.compression = ws.touching
                             ? rest - static_cast<float>(wi.m_raycastInfo.m_suspensionLength)
                             : rest - t.rest;
        ws.spin = static_cast<float>(wi.m_rotation);
        ws.contact = sl(wi.m_raycastInfo.m_contactPointWS);
    }
    return Take::Moved;
}

void Physics::step(Runtime& rt, float dt) {
    World& w = world();
    if (!w.far.empty())
        for (RigidBody* b : bodies_)
            if (b && !b->is_kinematic && b->object().active() && w.near_far(b->object().position()))
                world_changed();
    // Objects without colliders came, went or changed their flag: what a sync would do now
    // differs from the last one only where a body came near a terrain or left it.
    if (std::exchange(activity_changed_, false) && synced_version_ == world_version_ &&
        terrains_wanted_changed())
        world_changed();
    if (synced_version_ != world_version_) sync(rt);
    for (Piece* p : w.moving) w.follow(*p);

    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* b = bodies_[i];
        if (!b) continue;
        Twin* t = w.twin_of(b);
        if (!b->object().active()) {
            if (t) w.drop(*t);
            continue;
        }
        if (t &&
            (t->wheeled != (b->wheeled && !b->is_kinematic) || t->kinematic != b->is_kinematic)) {
            forget(b);
            t = nullptr;
        }
        if (!t) {
            b->clamp_to_ranges();  // what game code set out of range goes no further
            w.twins.push_back(make_twin(w.dw, *b));
            t = w.twins.back().get();
        }
        Object& o = b->object();
        if (t->kinematic) {
            if (!t->in_world) {
                w.dw.addRigidBody(t->body.get(), btBroadphaseProxy::KinematicFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^
                                      btBroadphaseProxy::KinematicFilter);
                t->in_world = true;
            }
            t->motion->setWorldTransform(btTransform(bt(o.rotation()), bt(o.position())));
            continue;
        }
        if (!t->in_world) {
            w.dw.addRigidBody(t->body.get());
            if (t->vehicle) w.dw.addAction(t->vehicle.get());
            t->in_world = true;
            w.place(*t, dt);
        } else if (!near(o.position(), t->pos) || !near(o.rotation(), t->rot)) {
            w.place(*t, dt);  // game code placed it
        }
        w.drive(*t, dt);
    }

    // Hitches, once every body is where the game put it.
    for (auto& tp : w.twins) w.couple(*tp, dt);

    w.dw.stepSimulation(dt, 0, dt);

    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        RigidBody* b = bodies_[i];
        if (!b) continue;
        Twin* t = w.twin_of(b);
        if (!t || !t->in_world || t->kinematic) continue;
        auto took = w.take(*t, dt);
        if (took == World::Take::Moved) continue;
        // The body is back on sound ground; its driver may set it back its own way.
        b->lost = true;
        bool not_finite = took == World::Take::NotFinite;
        ++(not_finite ? non_finite_ : fell_off_);
        if (std::exchange(not_finite ? t->said_not_finite : t->said_fell_off, true)) continue;
        Vec3 p = b->object().position();
        rt.log_error("physics: " + b->object().path() +
                     (not_finite
                          ? ": its motion stopped being finite; set back where it last was sound"
                          : ": it fell off every terrain; set back on the nearest") +
                     ", at " + fmt_num(p.x) + " " + fmt_num(p.y) + " " + fmt_num(p.z));
    }
    zones_step(rt);
}

}  // namespace slog
