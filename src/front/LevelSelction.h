#pragma once
// The two level-selection screens, missions and parking: one design whose differences (unlock
// key, carried level, loading panel, scene, promoted game) are a table of data.
#include <string>
#include <string_view>

#include "platform/engine/class_desc.h"

namespace slog {

class UIText;
struct Carried;

// What sets one screen apart from its twin.
struct LevelScreenMode {
    std::string (*unlock_key)(int level);
    int Carried::*level_no;
    std::string_view scene;
    std::string_view mode_add_link;  // settings key of the promoted game's store page
};

class LevelSelectionScreen : public Behaviour {
  public:
    RefList<Object> LevelButton;  // LevelButton[n] selects level n + 1; its first child is the lock
    Ref<Object> loading_panel, textobject;
    Ref<UIText> totalCoins;

    void start() override;
    void Selectlevel(int Level);
    void Delay0();
    Seq GamePlayScene();
    void Bck();
    void ModeAdd();

  protected:
    virtual const LevelScreenMode& mode() const = 0;
    // The scene a chosen level plays in.
    virtual std::string_view gameplay_scene() const { return mode().scene; }
    template <class T>
    static void describe_screen(ClassBuilder<T>& b, const char* loading_field);
};

// Mission levels: keys "Level" + n, scene "SampleScene".
class LevelSelction : public Cloneable<LevelSelction, LevelSelectionScreen> {
  public:
    static void describe(ClassBuilder<LevelSelction>& b);
    static const LevelScreenMode kMode;
    // Set in the scene: the trailer missions' panel plays the same levels in "TrailerMission".
    std::string scene;

  protected:
    const LevelScreenMode& mode() const override { return kMode; }
    std::string_view gameplay_scene() const override {
        return scene.empty() ? kMode.scene : std::string_view(scene);
    }
};

// Parking levels: keys "Level0" + n, scene "ParkingMode".
class LevelSelction1 : public Cloneable<LevelSelction1, LevelSelectionScreen> {
  public:
    static void describe(ClassBuilder<LevelSelction1>& b);
    static const LevelScreenMode kMode;

  protected:
    const LevelScreenMode& mode() const override { return kMode; }
};

}  // namespace slog
