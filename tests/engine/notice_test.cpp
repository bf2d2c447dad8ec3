// The HUD's notice: the kit's announcements and the scene's own lines, each up for its seconds of
// scaled time, a new one replacing the last.
#include "platform/kit/notice.h"
#include "engine/fixture.h"

namespace slog::test {
namespace {

struct Noticed {
    World w;
    Notice* notice = nullptr;
    Object* text = nullptr;

    // `before` is announced before the notice's scene comes: old news it must not show.
    explicit Noticed(const char* before = nullptr, bool announcements = true) {
        if (before) announce(*w.rt, before);
        Object& holder = w.add("Notice");
        text = &w.add("Text", &holder);
        w.rt->add_component(*text, "UIText");
        text->set_active(false);
        notice = static_cast<Notice*>(&w.rt->add_component(holder, "Notice"));
        notice->label = Ref<UIText>(text->get<UIText>(), text->life());
        notice->lines.items() = {"first", "second"};
        notice->announcements = announcements;
        w.live(holder);
        w.frames(1);
    }
    bool up() const { return text->active(); }
    const std::string& says() const { return text->get<UIText>()->text(); }
    void run(double s) { w.rt->run_for(s); }
};

TEST(Notice, ShowsAnAnnouncementForItsSecondsAndNotOneFromBeforeItsScene) {
    Noticed n("Truck reset");
    EXPECT_FALSE(n.up());
    announce(*n.w.rt, "Trailer reset");
    n.w.frames(1);
    EXPECT_TRUE(n.up());
    EXPECT_EQ(n.says(), "Trailer reset");
    n.run(2.9);
    EXPECT_TRUE(n.up());
    n.run(0.2);
    EXPECT_FALSE(n.up());
}

TEST(Notice, ANewLineReplacesTheOneUpAndStartsItsTimeAfresh) {
    Noticed n;
    n.notice->Show(0);
    n.run(2);
    announce(*n.w.rt, "Truck reset");
    n.w.frames(1);
    EXPECT_EQ(n.says(), "Truck reset");
    n.run(2);  // the first line's time has run out; the second's has not
    EXPECT_TRUE(n.up());
    n.run(1.1);
    EXPECT_FALSE(n.up());
    // Time that stands still holds the line up.
    n.notice->Show(1);
    n.w.rt->set_time_scale(0);
    n.run(10);
    EXPECT_TRUE(n.up());
    EXPECT_EQ(n.says(), "second");
}

TEST(Notice, AnUnknownLineIsAnErrorNamingTheNoticeAndAnnouncementsCanBeOff) {
    Noticed n(nullptr, false);
    try {
        n.notice->Show(2);
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("'Notice': no line 2 of 2"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(n.up());
    announce(*n.w.rt, "Truck reset");
    n.w.frames(2);
    EXPECT_FALSE(n.up());
}

}  // namespace
}  // namespace slog::test
