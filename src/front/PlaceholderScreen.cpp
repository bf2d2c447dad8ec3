/*
 * Gives a scene one bound operation, Back, which loads the main menu by its constant.
 */
#include "front/PlaceholderScreen.h"

#include "platform/engine/runtime.h"
#include "progress/scenes.h"

namespace slog {

void PlaceholderScreen::describe(ClassBuilder<PlaceholderScreen>& b) {
    b.op("Back", &PlaceholderScreen::Back);
}

void PlaceholderScreen::Back() {
    runtime().load_scene(scenes::kMainMenu);
}

}  // namespace slog
