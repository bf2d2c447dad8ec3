#pragma once
// The garage: browse the vehicles, buy one with coins, pick the one to drive.
#include "platform/engine/class_desc.h"

namespace slog {

class UIText;

class Garaage : public Cloneable<Garaage, Behaviour> {
  public:
    static void describe(ClassBuilder<Garaage>& b);

    RefList<Object> Panel;  // 0 too few coins, 1 purchase done
    RefList<Object> Vehicle;
    List<int> VehiclePrice;
    Ref<Object> buyButton, selectButton, BtnLeft, BtnRight, buypanl, lowpanal, lockimage, buybus;
    Ref<UIText> totalCoins, price;

    void start() override;

    void SetVehicle();
    void Left();
    void Right();
    void Buy();
    void Ok();
    void SelectVehicle();
    void Back();

  private:
    void DisableAllVehicles();
    void show_balance();
    int& index();
};

}  // namespace slog
