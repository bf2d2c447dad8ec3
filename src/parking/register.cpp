/*
 * Registers the parking controller and its trigger handler under the names given as strings here.
 */
#include "parking/register.h"

#include "parking/ParkingMode.h"
#include "parking/ParkingPlayerScript.h"

namespace slog {

void register_parking_classes(ClassRegistry& reg) {
    register_class<ParkingMode>(reg, "ParkingMode");
    register_class<ParkingPlayerScript>(reg, "ParkingPlayerScript");
}

}  // namespace slog
