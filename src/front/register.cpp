#include "front/register.h"

#include "front/MissionMenu.h"
#include "front/PlaceholderScreen.h"
#include "front/splashloading.h"

namespace slog {

void register_front_classes(ClassRegistry& reg) {
    register_class<splashloading>(reg, "splashloading");
    register_class<MissionMenu>(reg, "MissionMenu");
    register_class<PlaceholderScreen>(reg, "PlaceholderScreen");
}

}  // namespace slog
