/*
 * Registers the trailer scene controller under its class name.
 */
#include "parking/register_trailer.h"

#include "parking/GamePlayparking.h"

namespace slog {

void register_trailer_classes(ClassRegistry& reg) {
    register_class<GamePlayparking>(reg, "GamePlayparking");
}

}  // namespace slog
