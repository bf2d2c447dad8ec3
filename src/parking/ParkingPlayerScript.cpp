/*
 * Turns a vehicle's contact with a tagged zone into the end of the attempt. It claims the outcome
 * from the scene controller first, and only a successful claim brakes the vehicle and schedules
 * the controller's next step.
 */
#include "parking/ParkingPlayerScript.h"

#include "mission/GamePlay1.h"
#include "parking/ParkingMode.h"
#include "platform/physics/physics.h"

namespace slog {

namespace {
constexpr float kParkedDrag = 10.0f;
}

void ParkingPlayerScript::describe(ClassBuilder<ParkingPlayerScript>& b) {
    b.field("park", &ParkingPlayerScript::park).op("Add", &ParkingPlayerScript::Add);
}

// Only the first goal or fail zone of a run counts; anything after it is ignored entirely.
void ParkingPlayerScript::on_trigger_enter(Object& zone) {
    Object& me = object();
    if (zone.compare_tag("Finish1")) {
        ParkingMode& pm = *park;
        // Claim before braking: the claim drops the drag saved by a pause, so the parking drag set
        // below lasts.
        if (!pm.claim_outcome(ParkingMode::Outcome::Goal, me)) return;
        pm.UI101->set_active(false);
        me.first_child().set_active(true);
        body_of(me).set_drag(kParkedDrag);
        pm.invoke("Complete1", 4.0);
    } else if (zone.compare_tag("Fail0")) {
        ParkingMode& pm = *park;
        if (!pm.claim_outcome(ParkingMode::Outcome::Fail, me)) return;
        body_of(me).set_drag(kParkedDrag);
        pm.fadepanel->set_active(true);
        // The fade shows at once; Fail then adds its own wait before the reload.
        pm.invoke("Fail", 2.0);
    }
}

void ParkingPlayerScript::Add() {}

}  // namespace slog
