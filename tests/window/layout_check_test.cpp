// The layout check on texts and readouts: what a player must read may not lie under a panel,
// button or other element drawn after it, nor on a picture or text drawn before it, nor outside
// the window; a panel behind it is its background, and one that hides it whole hides it on
// purpose.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/window/scene_view.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/store/store.h"

namespace slog {
namespace {

// A canvas holding `before`, then the text "Label" (or a readout) at `rect`, then `after`;
// built at 1280 x 720.
std::vector<std::string> faults(const std::string& before, const std::string& after,
                                const std::string& label_extra, const std::string& text,
                                const std::string& rect) {
    // The pieces are pasted into the JSON as they are, with no escaping, so `text` must hold no
    // quote or backslash. `label_extra` lands inside the "ui" object after text_size and has to
    // bring its own leading comma, as `, "hud": "reverse"` does.
    std::string label = R"({"name": "Label", "ui": {"anchor": [0, 0, 0, 0], "rect": [)" + rect +
                        R"(], "text_size": 20)" + label_extra +
                        R"(}, "components": [{"type": "UIText", "fields": {"text": ")" + text +
                        R"("}}]})";
    // The children's order is the drawing order the check judges by: `before` lies under the
    // label, `after` over it. An empty part is left out along with its comma, which would
    // otherwise spoil the JSON.
    std::string items = before.empty() ? label : before + ", " + label;
    if (!after.empty()) items += ", " + after;
    std::string json = R"({"name": "Test", "objects": [{"name": "Canvas", "ui": {"anchor": [0, 0,
        1, 1], "rect": [0, 0, 0, 0]}, "children": [)" +
                       items + "]}]}";
    // The store and the registry are handed to the runtime by address, so they are declared before
    // it and destroyed after it.
    MemoryStore store;
    ClassRegistry reg;
    register_platform_classes(reg);
    Runtime::Config cfg;
    cfg.classes = &reg;
    cfg.store = &store;
    cfg.build_order = {"Test"};
    Runtime rt(cfg);
    rt.activate_scene(build_scene(rt, parse_json(json, "test"), "test", 0));
    rt.step(16667);
    SceneView view;
    view.build(rt, 1280, 720);
    std::vector<std::string> out;
    // An item with no `by` has no other element to blame: it reaches past the window and reads
    // "Label outside" instead of "Label by Panel".
    for (const UiCover& c : view.covered_items())
        out.push_back(c.item->name() + (c.by ? " by " + c.by->name() : " outside"));
    return out;
}

// `extra` goes inside the "ui" object right after the rect, so it too starts with a comma.
std::string box(const char* name, const char* rect, const char* extra) {
    return std::string(R"({"name": ")") + name + R"(", "ui": {"anchor": [0, 0, 0, 0], "rect": [)" +
           rect + "]" + extra + "}}";
}

TEST(LayoutCheck, TextsAndReadoutsStayClearOfWhatIsDrawnOverOrUnderThem) {
    using V = std::vector<std::string>;
    // Rects give the centre, then the size: the label at 200, 120, 200, 40 spans x 100 to 300, and
    // this panel, x 220 to 300, covers its right end.
    const std::string later_panel = box("Panel", "260, 120, 80, 80", R"(, "color": "#204060")");
    const std::string coin = box("Coin", "110, 120, 44, 44", R"(, "image": "coin")");
    const std::string backdrop = box("Backdrop", "200, 120, 300, 60", R"(, "color": "#000000")");
    const std::string sheet = box("Sheet", "640, 360, 1280, 720", R"(, "color": "#000000c0")");
    // Its top strip, y 130 to 140, overlaps the label's y 100 to 140. Both are texts, so each is
    // reported against the other.
    const std::string other = R"({"name": "Other", "ui": {"anchor": [0, 0, 0, 0], "rect": [200,
        150, 200, 40]}, "components": [{"type": "UIText", "fields": {"text": "Me too"}}]})";
    // `rect` comes last with a default so that only the window's edge row names one: centred at
    // 1250 and 200 wide, it ends at 1350, past 1280.
    struct Case {
        const char* what;
        std::string before, after, extra, text;
        V want;
        std::string rect = "200, 120, 200, 40";
    } cases[] = {
        {"alone", "", "", "", "Read me", {}},
        {"a panel drawn over it", "", later_panel, "", "Read me", {"Label by Panel"}},
        {"a picture under it (a coin under the number)",
         coin,
         "",
         "",
         "Read me",
         {"Label by Coin"}},
        {"another text drawn over it",
         "",
         other,
         "",
         "Read me",
         {"Label by Other", "Other by Label"}},
        {"a panel behind it: its background", backdrop, "", "", "Read me", {}},
        {"hidden whole by a panel drawn later", coin, sheet, "", "Read me", {}},
        {"an empty text is nothing to read", coin, later_panel, "", "", {}},
        {"a readout keeps its place while it shows nothing",
         "",
         later_panel,
         R"(, "hud": "reverse")",
         "",
         {"Label by Panel"}},
        {"cut off by the window's edge",
         "",
         "",
         "",
         "Read me",
         {"Label outside"},
         "1250, 120, 200, 40"},
    };
    // Every row builds its own store and runtime in faults(), so no row depends on an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(faults(c.before, c.after, c.extra, c.text, c.rect), c.want);
    }
}

}  // namespace
}  // namespace slog
