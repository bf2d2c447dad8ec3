#pragma once
// The physics library's own steps that the world does itself, with the same arithmetic in the
// same order and so the same floats, less the work they repeat: the wheels' ray on a height
// field, the raycast vehicle's step, the hitch joint's set-up, the solver's iterations over joint
// rows. Included by world.cpp alone.
//
// Adapted from the library's btTriangleRaycastCallback, btHeightfieldTerrainShape and
// btGeneric6DofSpring2Constraint and btSequentialImpulseConstraintSolver (Copyright (c) 2003-2009
// Erwin Coumans, https://bulletphysics.org; zlib licence: "This software is provided 'as-is',
// without any express or implied warranty. In no event will the authors be held liable for any
// damages arising from the use of this software. Permission is granted to anyone to use this
// software for any purpose, including commercial applications, and to alter it and redistribute it
// freely, subject to the following restrictions: 1. The origin of this software must not be
// misrepresented; you must not claim that you wrote the original software. If you use this software
// in a product, an acknowledgment in the product documentation would be appreciated but is not
// required. 2. Altered source versions must be plainly marked as such, and must not be
// misrepresented as being the original software. 3. This notice may not be removed or altered from
// any source distribution.") and from its btRaycastVehicle (Copyright (c) 2005 Erwin Coumans,
// https://bulletphysics.org: "Permission to use, copy, modify, distribute and sell this software
// and its documentation for any purpose is hereby granted without fee, provided that the above
// copyright notice appear in all copies. Erwin Coumans makes no representations about the
// suitability of this software for any purpose. It is provided "as is" without express or implied
// warranty."). Altered: reworked into the classes below.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace slog {
namespace {
// A terrain's height field. The wheels' rays meet it through `ray`: what the library's ray test
// does for a height field (the cell under the ray, its two triangles, the closest hit), the same
// operations in the same order, without the walk of virtual calls round each triangle. A wheel's
// ray points down and stays in one cell; any other goes to the library.
class FieldShape : public btHeightfieldTerrainShape {
  public:
    FieldShape(int nx, int nz, const float* heights, float lo, float hi)
        : btHeightfieldTerrainShape(nx, nz, heights, lo, hi, 1, false) {}
    // False, having done nothing, for a ray that crosses cells.
    bool ray(const btTransform& from, const btTransform& to, const btCollisionObject* o,
             btCollisionWorld::RayResultCallback& cb) const;

    // Whether the box [lo, hi] (world; the field sits unturned at `at`) stands clear above every
    // corner of the cells it lies over, by more than any margin the library's contact test adds:
    // that test passes over each triangle whose bounds miss the box's, which is then every one.
    bool clear_below(const btVector3& at, const btVector3& lo, const btVector3& hi) const {
        constexpr btScalar kClear = 0.25f;  // metres: margins and rounding, many times over
        const btVector3 pad(kClear, 0, kClear);
        btVector3 a = (lo - pad - at) / m_localScaling + m_localOrigin;
        btVector3 b = (hi + pad - at) / m_localScaling + m_localOrigin;
        if (!(a[0] > -1e6f && b[0] < 1e6f && a[2] > -1e6f && b[2] < 1e6f && a[1] < 1e6f))
            return false;
        int x0 = std::clamp(static_cast<int>(std::floor(a[0])), 0, m_heightStickWidth - 1);
        int x1 = std::clamp(static_cast<int>(std::floor(b[0])) + 1, 0, m_heightStickWidth - 1);
        int z0 = std::clamp(static_cast<int>(std::floor(a[2])), 0, m_heightStickLength - 1);
        int z1 = std::clamp(static_cast<int>(std::floor(b[2])) + 1, 0, m_heightStickLength - 1);
        float top = m_minHeight;
        for (int z = z0; z <= z1; ++z) {
            const float* row = m_heightfieldDataFloat + z * m_heightStickWidth;
            for (int x = x0; x <= x1; ++x) top = std::max(top, row[x]);
        }
        return a[1] > top + kClear / m_localScaling[1];
    }

  private:
    void vertex(int x, int z, btVector3& v) const {
        v.setValue((-m_width / btScalar(2.0)) + x,
                   m_heightfieldDataFloat[(z * m_heightStickWidth) + x] - m_localOrigin.getY(),
                   (-m_length / btScalar(2.0)) + z);
        v *= m_localScaling;
    }
    // One triangle against the ray; returns the closest fraction so far.
    btScalar triangle(const btVector3* tri, int x, int z, const btVector3& from,
                      const btVector3& to, btScalar closest, const btCollisionObject* o,
                      const btMatrix3x3& basis, btCollisionWorld::RayResultCallback& cb) const;
};

bool FieldShape::ray(const btTransform& from, const btTransform& to, const btCollisionObject* o,
                     btCollisionWorld::RayResultCallback& cb) const {
    const btTransform& at = o->getWorldTransform();
    btTransform world_to_field = at.inverse();
    btVector3 from_local = world_to_field * from.getOrigin();
    btVector3 to_local = world_to_field * to.getOrigin();
    btVector3 begin = from_local / m_localScaling;
    btVector3 end = to_local / m_localScaling;
    begin += m_localOrigin;
    end += m_localOrigin;
    int x = static_cast<int>(std::floor(begin[0])), z = static_cast<int>(std::floor(begin[2]));
    if (x != static_cast<int>(std::floor(end[0])) || z != static_cast<int>(std::floor(end[2])))
        return false;
    if (x < 0 || z < 0 || x >= m_heightStickWidth - 1 || z >= m_heightStickLength - 1) return true;
    btScalar closest = cb.m_closestHitFraction;
    // The cell's corners in the order the library's two triangles take them.
    btVector3 corners[4];
    vertex(x, z, corners[0]);
    vertex(x, z + 1, corners[1]);
    vertex(x + 1, z, corners[2]);
    vertex(x + 1, z + 1, corners[3]);
    closest = triangle(corners, x, z, from_local, to_local, closest, o, at.getBasis(), cb);
    btVector3 second[3] = {corners[2], corners[1], corners[3]};
    triangle(second, x, z, from_local, to_local, closest, o, at.getBasis(), cb);
    return true;
}

btScalar FieldShape::triangle(const btVector3* tri, int x, int z, const btVector3& from,
                              const btVector3& to, btScalar closest, const btCollisionObject* o,
                              const btMatrix3x3& basis,
                              btCollisionWorld::RayResultCallback& cb) const {
    btVector3 v10 = tri[1] - tri[0];
    btVector3 v20 = tri[2] - tri[0];
    btVector3 normal = v10.cross(v20);
    const btScalar dist = tri[0].dot(normal);
    btScalar dist_a = normal.dot(from);
    dist_a -= dist;
    btScalar dist_b = normal.dot(to);
    dist_b -= dist;
    if (dist_a * dist_b >= btScalar(0.0)) return closest;
    if ((cb.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) && dist_a <= btScalar(0.0))
        return closest;
    const btScalar proj_length = dist_a - dist_b;
    const btScalar distance = dist_a / proj_length;
    if (!(distance < closest)) return closest;
    btScalar edge_tolerance = normal.length2();
    edge_tolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    btVector3 v0p = tri[0] - point;
    btVector3 v1p = tri[1] - point;
    if (!(btScalar(v0p.cross(v1p).dot(normal)) >= edge_tolerance)) return closest;
    btVector3 v2p = tri[2] - point;
    if (!(btScalar(v1p.cross(v2p).dot(normal)) >= edge_tolerance)) return closest;
    if (!(btScalar(v2p.cross(v0p).dot(normal)) >= edge_tolerance)) return closest;
    normal.normalize();
    if (!(cb.m_flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) &&
        dist_a <= btScalar(0.0))
        normal = -normal;
    btCollisionWorld::LocalShapeInfo shape_info;
    shape_info.m_shapePart = 2 * x;
    shape_info.m_triangleIndex = z;
    btCollisionWorld::LocalRayResult result(o, &shape_info, basis * normal, distance);
    return cb.addSingleResult(result, true);
}

// A box pair with a field whose box stands clear above the field's samples and has no contact
// point kept from before: the library would walk the cells under the box and find no triangle
// that reaches its bounds, so the pair is passed over. The chassis spend most steps so.
void near_pair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    if (pair.m_algorithm) {
        auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (a->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) std::swap(a, b);
        if (a->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            b->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
            thread_local btManifoldArray manifolds;
            manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifolds);
            bool empty = true;
            for (int i = 0; i < manifolds.size(); ++i)
                empty = empty && !manifolds[i]->getNumContacts();
            if (empty) {
                btVector3 lo, hi;
                a->getCollisionShape()->getAabb(a->getWorldTransform(), lo, hi);
                auto* field = static_cast<const FieldShape*>(b->getCollisionShape());
                if (field->clear_below(b->getWorldTransform().getOrigin(), lo, hi)) return;
            }
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// The hitch's joint. The coupling's steady test works out the joint's frames and angles for the
// bodies where they stand before the step; the solver's set-up would work out the same again
// from the same transforms, so it takes them as they are while neither body has moved since.
class HitchJoint : public btGeneric6DofSpring2Constraint {
  public:
    using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;
    void prepare() {
        calculateTransforms();
        at_a_ = m_rbA.getCenterOfMassTransform();
        at_b_ = m_rbB.getCenterOfMassTransform();
        prepared_ = true;
    }
    // The library's own, but for the frames worked out in `prepare`.
    void getInfo1(btConstraintInfo1* info) override {
        if (!std::exchange(prepared_, false) || !same(at_a_, m_rbA.getCenterOfMassTransform()) ||
            !same(at_b_, m_rbB.getCenterOfMassTransform()))
            calculateTransforms(m_rbA.getCenterOfMassTransform(), m_rbB.getCenterOfMassTransform());
        info->m_numConstraintRows = 0;
        info->nub = 0;
        for (int i = 0; i < 3; i++) {
            if (m_linearLimits.m_currentLimit[i] == 4)
                info->m_numConstraintRows += 2;
            else if (m_linearLimits.m_currentLimit[i] != 0)
                info->m_numConstraintRows += 1;
            if (m_linearLimits.m_enableMotor[i]) info->m_numConstraintRows += 1;
            if (m_linearLimits.m_enableSpring[i]) info->m_numConstraintRows += 1;
        }
        for (int i = 0; i < 3; i++) {
            testAngularLimitMotor(i);
            if (m_angularLimits[i].m_currentLimit == 4)
                info->m_numConstraintRows += 2;
            else if (m_angularLimits[i].m_currentLimit != 0)
                info->m_numConstraintRows += 1;
            if (m_angularLimits[i].m_enableMotor) info->m_numConstraintRows += 1;
            if (m_angularLimits[i].m_enableSpring) info->m_numConstraintRows += 1;
        }
    }

    // The library's own, written out for the coupling held at one point with every angle free
    // (the steady hitch): three locked linear rows, each built as the library builds it,
    // without its copy of a limit motor per axis. Any other state goes to the library.
    void getInfo2(btConstraintInfo2* info) override {
        bool held = !m_hasStaticBody && !m_flags;
        for (int i = 0; i < 3; i++)
            held = held && m_linearLimits.m_currentLimit[i] == 3 &&
                   !m_linearLimits.m_enableMotor[i] && !m_linearLimits.m_enableSpring[i] &&
                   !m_angularLimits[i].m_currentLimit && !m_angularLimits[i].m_enableMotor &&
                   !m_angularLimits[i].m_enableSpring;
        if (!held) return btGeneric6DofSpring2Constraint::getInfo2(info);
        const btTransform& at_a = m_rbA.getCenterOfMassTransform();
        const btTransform& at_b = m_rbB.getCenterOfMassTransform();
        for (int i = 0; i < 3; i++) {
            const btScalar cfm = info->cfm[0], erp = info->erp;
            btVector3 axis = m_calculatedTransformA.getBasis().getColumn(i);
            const int row = i * info->rowskip;
            btScalar* j1 = info->m_J1linearAxis;
            btScalar* j2 = info->m_J2linearAxis;
            j1[row + 0] = axis[0];
            j1[row + 1] = axis[1];
            j1[row + 2] = axis[2];
            j2[row + 0] = -axis[0];
            j2[row + 1] = -axis[1];
            j2[row + 2] = -axis[2];
            btVector3 rel_b = m_calculatedTransformB.getOrigin() - at_b.getOrigin();
            btVector3 rel_a = m_calculatedTransformA.getOrigin() - at_a.getOrigin();
            btVector3 arm_a = rel_a.cross(axis);
            btVector3 arm_b = rel_b.cross(axis);
            for (int k = 0; k < 3; k++) info->m_J1angularAxis[row + k] = arm_a[k];
            for (int k = 0; k < 3; k++) info->m_J2angularAxis[row + k] = -arm_b[k];
            info->m_constraintError[row] =
                info->fps * erp * m_linearLimits.m_currentLimitError[i] * btScalar(1);
            info->m_lowerLimit[row] = -SIMD_INFINITY;
            info->m_upperLimit[row] = SIMD_INFINITY;
            info->cfm[row] = cfm;
        }
    }

  private:
    static bool same(const btTransform& a, const btTransform& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!bits_equal(a.getBasis()[r][c], b.getBasis()[r][c])) return false;
        for (int c = 0; c < 3; ++c)
            if (!bits_equal(a.getOrigin()[c], b.getOrigin()[c])) return false;
        return true;
    }
    static bool bits_equal(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    btTransform at_a_, at_b_;
    bool prepared_ = false;
};

// The constraint solver. An iteration over joint rows alone (no contact, friction or rolling
// rows: the hitch while neither chassis touches anything) solves each row inline in the
// library's scalar arithmetic, in its order, instead of through a call per row into the
// library; any other iteration is the library's own.
class Solver : public btSequentialImpulseConstraintSolver {
  public:
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int num_bodies,
                                  btPersistentManifold** manifolds, int num_manifolds,
                                  btTypedConstraint** constraints, int num_constraints,
                                  const btContactSolverInfo& info, btIDebugDraw* draw) override {
        if (m_tmpSolverContactConstraintPool.size() ||
            m_tmpSolverContactFrictionConstraintPool.size() ||
            m_tmpSolverContactRollingFrictionConstraintPool.size() ||
            (info.m_solverMode & SOLVER_RANDMIZE_ORDER))
            return btSequentialImpulseConstraintSolver::solveSingleIteration(
                iteration, bodies, num_bodies, manifolds, num_manifolds, constraints,
                num_constraints, info, draw);
        btScalar residual = 0.f;
        for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); j++) {
            btSolverConstraint& c =
                m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
            if (iteration < c.m_overrideNumSolverIterations) {
                btScalar r = row(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                 m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
                residual = btMax(residual, r * r);
            }
        }
        if (iteration < info.m_numIterations)
            for (int j = 0; j < num_constraints; j++)
                if (constraints[j]->isEnabled()) {
                    int a = getOrInitSolverBody(constraints[j]->getRigidBodyA(), info.m_timeStep);
                    int b = getOrInitSolverBody(constraints[j]->getRigidBodyB(), info.m_timeStep);
                    constraints[j]->solveConstraintObsolete(
                        m_tmpSolverBodyPool[a], m_tmpSolverBodyPool[b], info.m_timeStep);
                }
        return residual;
    }

  private:
    // The library's scalar row: the same expressions, so the same floats.
    static btScalar row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
        btScalar delta = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
        const btScalar dv1 = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                             c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
        const btScalar dv2 = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                             c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
        delta -= dv1 * c.m_jacDiagABInv;
        delta -= dv2 * c.m_jacDiagABInv;
        const btScalar sum = btScalar(c.m_appliedImpulse) + delta;
        if (sum < c.m_lowerLimit) {
            delta = c.m_lowerLimit - c.m_appliedImpulse;
            c.m_appliedImpulse = c.m_lowerLimit;
        } else if (sum > c.m_upperLimit) {
            delta = c.m_upperLimit - c.m_appliedImpulse;
            c.m_appliedImpulse = c.m_upperLimit;
        } else {
            c.m_appliedImpulse = sum;
        }
        a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA,
                               delta);
        b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB,
                               delta);
        return delta * (1. / c.m_jacDiagABInv);  // in double, as the library's
    }
};

class StepWorld;

// The wheels' rays hit everything solid but their own chassis. The chassis is turned away
// before the narrow phase: every ray starts inside its box, so testing it against the box
// would cost a convex cast per wheel for a hit that is thrown away.
class WheelRays : public btVehicleRaycaster {
  public:
    WheelRays(StepWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

    // The fixed statics whose bounds meet the box [lo, hi] round the wheels, found in the
    // broadphase once and kept while the rays stay inside the box and no static came or went.
    struct Near {
        btVector3 lo{0, 0, 0}, hi{0, 0, 0};
        uint64_t version = 0;  // the world's statics_version() when found
        std::vector<btCollisionObject*> statics;
    };

  private:
    StepWorld& world_;
    const btCollisionObject* self_;
    Near near_;
};

// A wheeled body: the library's raycast vehicle, whose step this does with the same arithmetic
// in the same order, less what it does twice. Each wheel's hard point and axes in the world are
// worked out once a step (the library works them out again before the wheel's ray, from the same
// chassis transform), the frame and steering turn that wheels share once for them all, the rays go
// straight to the wheels' ray test, and the fixed body the tyres push against is fetched once. The
// library's speed readout, which nothing here reads, stays 0.
class Vehicle : public btRaycastVehicle {
  public:
    Vehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRays* rays)
        : btRaycastVehicle(tuning, chassis, rays), rays_(rays) {}
    void updateVehicle(btScalar step) override;

  private:
    // Out of line: inlined, it changes the order the compiler gives the step's other sums, and
    // with it which of two NaNs a sum keeps in a body whose motion is no longer finite.
    [[gnu::noinline]] void frames();
    void ray(btWheelInfo& wheel, btRigidBody& ground);
    WheelRays* rays_;
};

void Vehicle::updateVehicle(btScalar step) {
    frames();
    btRigidBody& ground = getFixedBody();
    for (int i = 0; i < m_wheelInfo.size(); i++) ray(m_wheelInfo[i], ground);
    updateSuspension(step);
    btRigidBody* chassis = getRigidBody();
    for (int i = 0; i < m_wheelInfo.size(); i++) {
        btWheelInfo& wheel = m_wheelInfo[i];
        btScalar force = wheel.m_wheelsSuspensionForce;
        if (force > wheel.m_maxSuspensionForce) force = wheel.m_maxSuspensionForce;
        btVector3 impulse = wheel.m_raycastInfo.m_contactNormalWS * force * step;
        btVector3 relpos =
            wheel.m_raycastInfo.m_contactPointWS - chassis->getCenterOfMassPosition();
        chassis->applyImpulse(impulse, relpos);
    }
    updateFriction(step);
    const int forward = getForwardAxis();
    for (int i = 0; i < m_wheelInfo.size(); i++) {
        btWheelInfo& wheel = m_wheelInfo[i];
        btVector3 relpos = wheel.m_raycastInfo.m_hardPointWS - chassis->getCenterOfMassPosition();
        btVector3 vel = chassis->getVelocityInLocalPoint(relpos);
        if (wheel.m_raycastInfo.m_isInContact) {
            const btMatrix3x3& basis = chassis->getCenterOfMassTransform().getBasis();
            btVector3 fwd(basis[0][forward], basis[1][forward], basis[2][forward]);
            btScalar proj = fwd.dot(wheel.m_raycastInfo.m_contactNormalWS);
            fwd -= wheel.m_raycastInfo.m_contactNormalWS * proj;
            btScalar proj2 = fwd.dot(vel);
            wheel.m_deltaRotation = (proj2 * step) / (wheel.m_wheelsRadius);
            wheel.m_rotation += wheel.m_deltaRotation;
        } else {
            wheel.m_rotation += wheel.m_deltaRotation;
        }
        wheel.m_deltaRotation *= btScalar(0.99);  // the library's spin damping off the ground
    }
}

// The library's wheel frames, with what the wheels share worked out once: the frame the wheel's
// axes in the world span, and the steering turn about its up axis by its steering value, are the
// same for a wheel whose axes and steering match an earlier wheel's bit for bit.
void Vehicle::frames() {
    const int right_axis = getRightAxis(), up_axis = getUpAxis(), forward_axis = getForwardAxis();
    const btWheelInfo* axes_of = nullptr;   // the last wheel whose frame was worked out
    const btWheelInfo* steer_of = nullptr;  // and whose steering turn was
    btVector3 up, fwd;
    btMatrix3x3 basis, steering;
    auto same = [](const btVector3& a, const btVector3& b) {
        return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
    };
    for (int i = 0; i < m_wheelInfo.size(); i++) {
        btWheelInfo& wheel = m_wheelInfo[i];
        btWheelInfo::RaycastInfo& info = wheel.m_raycastInfo;
        updateWheelTransformsWS(wheel, false);
        if (!axes_of || !same(info.m_wheelDirectionWS, axes_of->m_raycastInfo.m_wheelDirectionWS) ||
            !same(info.m_wheelAxleWS, axes_of->m_raycastInfo.m_wheelAxleWS)) {
            up = -info.m_wheelDirectionWS;
            const btVector3& right = info.m_wheelAxleWS;
            fwd = up.cross(right);
            fwd = fwd.normalize();
            basis[0][right_axis] = -right[0];
            basis[1][right_axis] = -right[1];
            basis[2][right_axis] = -right[2];
            basis[0][up_axis] = up[0];
            basis[1][up_axis] = up[1];
            basis[2][up_axis] = up[2];
            basis[0][forward_axis] = fwd[0];
            basis[1][forward_axis] = fwd[1];
            basis[2][forward_axis] = fwd[2];
            axes_of = &wheel;
            steer_of = nullptr;
        }
        if (!steer_of || std::memcmp(&wheel.m_steering, &steer_of->m_steering, sizeof(btScalar))) {
            steering = btMatrix3x3(btQuaternion(up, wheel.m_steering));
            steer_of = &wheel;
        }
        btMatrix3x3 rotating(btQuaternion(info.m_wheelAxleWS, -wheel.m_rotation));
        wheel.m_worldTransform.setBasis(steering * rotating * basis);
        wheel.m_worldTransform.setOrigin(info.m_hardPointWS +
                                         info.m_wheelDirectionWS * info.m_suspensionLength);
    }
}

// The library's wheel ray, the wheel's frame in the world already worked out this step.
void Vehicle::ray(btWheelInfo& wheel, btRigidBody& ground) {
    btWheelInfo::RaycastInfo& info = wheel.m_raycastInfo;
    btScalar raylen = wheel.getSuspensionRestLength() + wheel.m_wheelsRadius;
    btVector3 rayvector = info.m_wheelDirectionWS * (raylen);
    const btVector3& source = info.m_hardPointWS;
    info.m_contactPointWS = source + rayvector;
    const btVector3& target = info.m_contactPointWS;
    btVehicleRaycaster::btVehicleRaycasterResult hit;
    void* object = rays_->WheelRays::castRay(source, target, hit);
    info.m_groundObject = 0;
    if (!object) {
        info.m_suspensionLength = wheel.getSuspensionRestLength();
        wheel.m_suspensionRelativeVelocity = btScalar(0.0);
        info.m_contactNormalWS = -info.m_wheelDirectionWS;
        wheel.m_clippedInvContactDotSuspension = btScalar(1.0);
        return;
    }
    btScalar param = hit.m_distFraction;
    info.m_contactNormalWS = hit.m_hitNormalInWorld;
    info.m_isInContact = true;
    info.m_groundObject = &ground;
    btScalar hit_distance = param * raylen;
    info.m_suspensionLength = hit_distance - wheel.m_wheelsRadius;
    btScalar min_length =
        wheel.getSuspensionRestLength() - wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    btScalar max_length =
        wheel.getSuspensionRestLength() + wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    if (info.m_suspensionLength < min_length) info.m_suspensionLength = min_length;
    if (info.m_suspensionLength > max_length) info.m_suspensionLength = max_length;
    info.m_contactPointWS = hit.m_hitPointInWorld;
    btScalar denominator = info.m_contactNormalWS.dot(info.m_wheelDirectionWS);
    btVector3 relpos = info.m_contactPointWS - getRigidBody()->getCenterOfMassPosition();
    btVector3 velocity = getRigidBody()->getVelocityInLocalPoint(relpos);
    btScalar proj_vel = info.m_contactNormalWS.dot(velocity);
    if (denominator >= btScalar(-0.1)) {
        wheel.m_suspensionRelativeVelocity = btScalar(0.0);
        wheel.m_clippedInvContactDotSuspension = btScalar(1.0) / btScalar(0.1);
    } else {
        btScalar inv = btScalar(-1.) / denominator;
        wheel.m_suspensionRelativeVelocity = proj_vel * inv;
        wheel.m_clippedInvContactDotSuspension = inv;
    }
}

}  // namespace
}  // namespace slog
