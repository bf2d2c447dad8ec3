/*
 * Browses and sells vehicles around one index that lives in the carried state, not in this
 * component. Left and Right move that index, Buy changes the stored coins and ownership, and each
 * then calls SetVehicle, which redraws the screen from the index and the store. A vehicle counts
 * as owned only when its stored value is exactly 1.
 */
#include "front/Garaage.h"

#include <string>
#include <utility>

#include "platform/engine/components.h"
#include "progress/carried.h"
#include "progress/keys.h"
#include "progress/scenes.h"

namespace slog {

void Garaage::describe(ClassBuilder<Garaage>& b) {
    b.field("Panel", &Garaage::Panel)
        .field("Vehicle", &Garaage::Vehicle)
        .field("VehiclePrice", &Garaage::VehiclePrice)
        .field("buyButton", &Garaage::buyButton)
        .field("selectButton", &Garaage::selectButton)
        .field("BtnLeft", &Garaage::BtnLeft)
        .field("BtnRight", &Garaage::BtnRight)
        .field("buypanl", &Garaage::buypanl)
        .field("lowpanal", &Garaage::lowpanal)
        .field("lockimage", &Garaage::lockimage)
        .field("buybus", &Garaage::buybus)
        .field("totalCoins", &Garaage::totalCoins)
        .field("price", &Garaage::price);
    b.op("SetVehicle", &Garaage::SetVehicle)
        .op("Left", &Garaage::Left)
        .op("Right", &Garaage::Right)
        .op("Buy", &Garaage::Buy)
        .op("Ok", &Garaage::Ok)
        .op("SelectVehicle", &Garaage::SelectVehicle)
        .op("Back", &Garaage::Back);
}

// Hands out a reference, so start, Left and Right write straight into the carried value.
int& Garaage::index() {
    return carried(runtime()).vehicle;
}

void Garaage::show_balance() {
    totalCoins->set_text(std::to_string(runtime().prefs().get_int(keys::kTotalCash)));
}

// Every visit starts on the first vehicle, which is always owned.
void Garaage::start() {
    Runtime& rt = runtime();
    rt.set_time_scale(1);
    rt.device().set_target_frame_rate(0);
    index() = 0;
    rt.device().set_sleep_timeout(-1);
    // Written before SetVehicle reads it, so the first vehicle shows as owned on a first run too.
    rt.prefs().set_int(vehicle_key(0), 1);
    show_balance();
    SetVehicle();
}

void Garaage::SetVehicle() {
    // The index must lie within Vehicle, and within VehiclePrice too while the vehicle is not
    // owned.
    const int i = index();
    const bool owned = runtime().prefs().get_int(vehicle_key(i)) == 1;
    if (owned) {
        price->set_text("");
        buyButton->set_active(false);
        selectButton->set_active(true);
        lockimage->set_active(false);
    } else {
        price->set_text(std::to_string(VehiclePrice[i]));
        buyButton->set_active(true);
        selectButton->set_active(false);
        lockimage->set_active(true);
    }
    // Clearing all of them first means the previous choice need not be remembered.
    DisableAllVehicles();
    Vehicle[i].set_active(true);
}

void Garaage::DisableAllVehicles() {
    for (std::size_t i = 0; i < Vehicle.size(); ++i) Vehicle[i].set_active(false);
}

void Garaage::Left() {
    int& i = index();
    // Wraps at the start: with 5 vehicles, 3 goes to 2 and 0 goes to 4.
    i = i <= 0 ? static_cast<int>(Vehicle.size()) - 1 : i - 1;
    SetVehicle();
}

void Garaage::Right() {
    int& i = index();
    // Wraps at the end: with 5 vehicles, 3 goes to 4 and 4 goes to 0.
    i = i < static_cast<int>(Vehicle.size()) - 1 ? i + 1 : 0;
    SetVehicle();
}

// The new balance and the ownership flag are one store group: a crash between them can neither
// take the coins without the truck nor give the truck for free. A failed write buys nothing.
void Garaage::Buy() {
    Prefs& prefs = runtime().prefs();
    const int i = index();
    // An owned vehicle skips the sale, so pressing again after a purchase takes no more coins.
    if (prefs.get_int(vehicle_key(i)) != 1) {
        const int cost = VehiclePrice[i];
        const int cash = prefs.get_int(keys::kTotalCash);
        // The exact price is enough: at a cost of 500, a balance of 500 buys and leaves 0, while
        // 499 opens panel 0 and writes nothing.
        if (cash < cost) {
            Panel[0].set_active(true);
        } else {
            const std::pair<std::string, int> sets[] = {
                {std::string(keys::kTotalCash), cash - cost}, {vehicle_key(i), 1}};
            if (prefs.set_group(sets)) {
                Panel[1].set_active(true);
                show_balance();
            }
        }
    }
    // Runs on every path; after a sale it swaps the buy button for the select button.
    SetVehicle();
}

void Garaage::Ok() {
    buypanl->set_active(false);
    lowpanal->set_active(false);
}

// Nothing is stored here, because browsing has already put the index in the carried state.
void Garaage::SelectVehicle() {
    runtime().load_scene(scenes::kModeSelection);
}

void Garaage::Back() {
    runtime().load_scene(scenes::kMainMenu);
}

}  // namespace slog
