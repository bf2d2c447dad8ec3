/*
 * Binds the front-end classes to the names under which the registry knows them. Each string
 * repeats its class's odd spelling exactly, and scene files refer to classes by these names, so
 * changing one here means changing the scenes too.
 */
#include "front/register.h"

#include "front/Garaage.h"
#include "front/LevelSelction.h"
#include "front/MainMenu1.h"
#include "front/MovingArrows.h"
#include "front/NativeSharew.h"
#include "front/ProgressReset.h"
#include "front/splashloading.h"

namespace slog {

void register_front_classes(ClassRegistry& reg) {
    register_class<splashloading>(reg, "splashloading");
    register_class<MainMenu1>(reg, "MainMenu1");
    register_class<Garaage>(reg, "Garaage");
    register_class<LevelSelction>(reg, "LevelSelction");
    register_class<LevelSelction1>(reg, "LevelSelction1");
    register_class<NativeSharew>(reg, "NativeSharew");
    register_class<MovingArrows>(reg, "MovingArrows");
    register_class<ProgressReset>(reg, "ProgressReset");
}

}  // namespace slog
