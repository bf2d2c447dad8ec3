// The garage: start, browsing, the purchase rule and the message panels.
#include "front/Garaage.h"
#include "mission/fixture.h"

namespace slog::test {
namespace {

// The result is dereferenced unchecked, so the Garage scene must be loaded first. Fetch it again
// after another load rather than keep the old reference.
Garaage& garage(Game& g) {
    return *dynamic_cast<Garaage*>(g.rt->find_component("Garaage"));
}
// Returns the index of the active vehicle, or -1 when none is. A second active one fails the
// calling test, so the index can be relied on as the only one.
int shown(Garaage& gr) {
    int n = -1;
    for (std::size_t i = 0; i < gr.Vehicle.size(); ++i)
        if (gr.Vehicle[i].active_self()) {
            EXPECT_EQ(n, -1) << "two vehicles shown";
            n = static_cast<int>(i);
        }
    return n;
}

TEST(Garage, StartOwnsTheFirstTruckAndResetsTheSelection) {
    Game g;
    // Truck 3 and a stopped clock are set on purpose: the checks for 0 and 1 below then show that
    // the scene's start resets both.
    carried(*g.rt).vehicle = 3;
    g.rt->set_time_scale(0);
    g.load("Garage");
    Garaage& gr = garage(g);
    EXPECT_EQ(carried(*g.rt).vehicle, 0);
    EXPECT_EQ(g.store.get_int("Vehicle0"), 1);
    EXPECT_EQ(g.rt->device().sleep_timeout(), -1);
    EXPECT_EQ(g.rt->time_scale(), 1);
    EXPECT_EQ(gr.totalCoins->text(), "0");
    EXPECT_EQ(shown(gr), 0);
    EXPECT_TRUE(gr.selectButton->active_self());
    EXPECT_FALSE(gr.buyButton->active_self());
    EXPECT_FALSE(gr.lockimage->active_self());
    EXPECT_EQ(gr.price->text(), "");
    // Every visit, not just the first.
    gr.Right();
    g.load("Garage");
    EXPECT_EQ(carried(*g.rt).vehicle, 0);
}

TEST(Garage, BrowsingWrapsAroundBothWays) {
    Game g;
    g.load("Garage");
    Garaage& gr = garage(g);
    const int last = static_cast<int>(gr.Vehicle.size()) - 1;
    // With only two trucks, Left and Right from truck 0 would both land on 1, and the wrap could
    // not be told from a plain step.
    ASSERT_GE(last, 2);
    gr.Left();
    EXPECT_EQ(carried(*g.rt).vehicle, last);
    EXPECT_EQ(shown(gr), last);
    gr.Right();
    EXPECT_EQ(carried(*g.rt).vehicle, 0);
    gr.Right();
    EXPECT_EQ(shown(gr), 1);
    // A truck not owned: price, buy button and lock.
    EXPECT_EQ(gr.price->text(), std::to_string(gr.VehiclePrice[1]));
    EXPECT_TRUE(gr.buyButton->active_self());
    EXPECT_FALSE(gr.selectButton->active_self());
    EXPECT_TRUE(gr.lockimage->active_self());
}

TEST(Garage, PurchaseNeedsTheFullPriceAndPaysItOnce) {
    struct Case {
        const char* name;
        int cash_minus_price;  // the balance against the price of truck 1
        bool owned;
        bool bought;
        int panel;  // the message panel shown, -1 for none
    } cases[] = {{"exactly the price", 0, false, true, 1},
                 {"one coin short", -1, false, false, 0},
                 {"plenty", 700, false, true, 1},
                 {"owned already", 700, true, true, -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.load("Garage");
        Garaage& gr = garage(g);
        const int price = gr.VehiclePrice[1];
        ASSERT_GT(price, 0);
        ASSERT_LE(price, 1500);  // one level's reward buys the second truck
        const int cash = price + c.cash_minus_price;
        // Written after the scene has started with an empty balance, so the purchase succeeds only
        // if Buy works from the stored value at the time of the press.
        g.store.set_int("TotalCash", cash);
        // Must come before Right, which draws the buttons for truck 1 from its ownership.
        if (c.owned) g.store.set_int("Vehicle1", 1);
        gr.Right();
        // Marks the trace after browsing, so the refusal check below looks only at what Buy itself
        // writes.
        std::size_t from = g.trace.lines.size();
        gr.Buy();
        // An owned truck counts as bought but costs nothing: with 700 over the price, the balance
        // stays at price + 700.
        const bool pays = c.bought && !c.owned;
        EXPECT_EQ(g.store.get_int("TotalCash"), pays ? cash - price : cash);
        EXPECT_EQ(g.store.get_int("Vehicle1"), c.bought ? 1 : 0);
        EXPECT_EQ(gr.Panel[0].active_self(), c.panel == 0);
        EXPECT_EQ(gr.Panel[1].active_self(), c.panel == 1);
        EXPECT_EQ(gr.selectButton->active_self(), c.bought);
        EXPECT_EQ(gr.lockimage->active_self(), !c.bought);
        // The balance on screen follows a purchase.
        if (pays) {
            EXPECT_EQ(gr.totalCoins->text(), std::to_string(cash - price));
            // Counted over the whole trace, not from the mark: one line for Vehicle0, then one
            // each for TotalCash and Vehicle1.
            EXPECT_EQ(g.trace.count(" store "), 3);  // Vehicle0 at start, then the group
        } else {
            // An index equal to the number of lines means no match, so nothing was stored.
            EXPECT_EQ(g.trace.index("store", from), g.trace.lines.size());
        }
        // OK closes whichever panel Buy opened.
        gr.Ok();
        EXPECT_FALSE(gr.Panel[0].active_self());
        EXPECT_FALSE(gr.Panel[1].active_self());
    }
}

TEST(Garage, SelectAndBackLoadTheirScenes) {
    Game g;
    g.load("Garage");
    garage(g).Right();
    garage(g).SelectVehicle();
    // The scene change is not complete when SelectVehicle returns; one frame of 16667 us carries
    // it out.
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "Mode Selection");
    EXPECT_EQ(carried(*g.rt).vehicle, 1);  // the selection outlives the garage
    g.load("Garage");
    garage(g).Back();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
    EXPECT_EQ(g.errors(), 0);
}

}  // namespace
}  // namespace slog::test
