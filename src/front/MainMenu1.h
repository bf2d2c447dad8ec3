#pragma once
// The main menu: the privacy policy gate, the main panel, settings (music, control mode), the
// exit confirmation, store and policy links and the coin balance.
#include <string_view>

#include "platform/engine/class_desc.h"

namespace slog {

class UIText;
enum class ControlMode;

class MainMenu1 : public Cloneable<MainMenu1, Behaviour> {
  public:
    static void describe(ClassBuilder<MainMenu1>& b);

    RefList<Object> Panels;  // 0 main, 1 settings, 2 exit confirmation, 3 privacy policy
    Ref<UIText> totalCash;

    void start() override;

    void Accept();
    void Ply();
    void Sett();
    void Bck();
    void EXT();
    void Na();
    void Yes();
    void HideAll_Panels();
    void MusicOnn();
    void MusicOff();
    void Touch();
    void Steering();
    void Gyro1();
    void ADDONN();
    void HIDEADD();
    void RateUs();
    void Add();
    void Add1();
    void Mor();
    void Privicy1();

  private:
    void set_control(ControlMode mode);
    void open_setting_link(std::string_view key);
};

}  // namespace slog
