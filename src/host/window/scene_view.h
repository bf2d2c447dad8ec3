#pragma once
// Turns the live runtime into a gfx::RenderFrame each frame: the visual data of active objects as
// low-poly shapes, terrains as cached height fields, the active camera, the scene's lights and
// the UI of its canvases. Parsed visual data is cached per object and rebuilt when the scene
// changes, so a frame allocates nothing once the vectors have grown.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/window/draw_list.h"
#include "platform/engine/ref.h"

namespace slog {

class Object;
class Runtime;
class Value;
class Light;
class Camera;
class Animator;
class UIText;
class Button;
class VehicleController;
struct HeightField;

// An on-screen driving control (`control` in a scene's UI data).
enum class DriveControl : uint8_t { None, Gas, Brake, Left, Right, Wheel, Handbrake };

// A button that works one of the host's own settings (`host` in a scene's UI data): the window's
// master volume and full screen, which are the host's, never the game's.
enum class HostAction : uint8_t { None, VolumeDown, VolumeUp, Fullscreen };

// What the host shows of its own settings (`hud`: `volume`, `fullscreen`).
struct HostShown {
    int volume = 100;  // percent
    bool fullscreen = false;
};

// A rectangle of the last built UI that takes pointer presses, in draw order.
struct UiHit {
    enum class Kind : uint8_t {
        Panel,    // an opaque-enough panel: catches presses, does nothing
        Button,   // a Button; `pressable` when interactable and active
        Control,  // a driving control held by a pointer
    };
    const void* key = nullptr;          // identity across frames (the object)
    Object* object = nullptr;           // the object, valid until the next frame runs
    const std::string* name = nullptr;  // the object's name
    Kind kind = Kind::Panel;
    DriveControl control = DriveControl::None;
    bool pressable = false;
    gfx::PixelRect rect;
    // A button of the ads SDK stand-ins (close an ad, answer the consent form): no object.
    enum class AdAction : uint8_t { None, CloseAd, ConsentAccept, ConsentClose };
    AdAction ad_action = AdAction::None;
    // The outermost opaque panel this rectangle lies in (itself for a panel), or null: the
    // screen's own layer. Esc and the back button act on the top-most such panel.
    const void* panel = nullptr;
    HostAction host_action = HostAction::None;
};

// A pressable button or control, a visible text or a HUD readout that another visible UI
// element drawn later overlaps (the scene's, or a banner of the ads SDK), or that sticks out of
// the window. One entirely under an opaque panel is out of reach or out of view on purpose and
// is not reported.
struct UiCover {
    const Object* item = nullptr;
    const Object* by = nullptr;       // the scene's element over it
    const std::string* ad = nullptr;  // or what the ads SDK drew over it
    gfx::PixelRect rect, other;       // `other` is the window when neither: cut off
};

struct SceneViewStats {
    int objects = 0;   // cached entries with visual data
    int rebuilds = 0;  // cache rebuilds since construction
    int terrains = 0;  // generated height fields alive
};

class SceneView {
  public:
    SceneView();
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Builds frame() for a window of w x h drawable pixels. `held` are the keys of controls a
    // pointer holds (drawn highlighted).
    void build(Runtime& rt, int w, int h, std::span<const void* const> held = {});
    // What the host's own settings read, for the next builds.
    void set_host_shown(const HostShown& shown) { host_shown_ = shown; }
    // A frame of `width` pixels drawn round `r`, over everything built so far (the keyboard's
    // focus).
    void add_outline(const gfx::PixelRect& r, gfx::Rgba color, float width);
    const gfx::RenderFrame& frame() const { return frame_; }
    // The UI rectangles that take presses, in draw order (top-most last).
    std::span<const UiHit> hits() const { return hits_; }
    // Where `o` was drawn in the last build (UI objects only).
    std::optional<gfx::PixelRect> rect_of(const Object& o) const;
    // Everything of the last build that a player must reach or read and cannot (see UiCover).
    std::vector<UiCover> covered_items() const;
    // Drops every cached entry; the next build starts afresh.
    void reset();
    const SceneViewStats& stats() const { return stats_; }

    // Called with each generated terrain before it is freed (the renderer's mesh cache).
    std::function<void(const gfx::Terrain*)> on_forget_terrain;

  private:
    struct Entry;
    struct UiEntry;
    struct LightEntry;
    struct CameraEntry;
    struct TerrainData;

    bool stale(Runtime& rt) const;
    void rebuild(Runtime& rt);
    void visit(Object& o, int ui_parent, int button_parent);
    void add_entry(Object& o, const Value* visual);
    void emit_object(Entry& e, Runtime& rt);
    void emit_lighting();
    void emit_camera(Runtime& rt);
    void emit_ui(Runtime& rt, int w, int h, std::span<const void* const> held);
    // What the SDK stand-ins show on top of the game: banners, a full-screen ad, the consent
    // form, as a player sees test ads.
    void emit_ads(Runtime& rt, int w, int h);
    TerrainData& terrain_for(Object& o, const Value* visual, gfx::Vec3 size);

    gfx::RenderFrame frame_;
    std::vector<UiHit> hits_;
    std::vector<gfx::PixelRect> ui_rects_;  // per UiEntry, this build
    std::vector<const void*> ui_panel_;     // per UiEntry: UiHit::panel
    std::vector<int> ui_hit_;               // per UiEntry: its index in hits_, or -1
    std::vector<uint8_t> ui_drawn_;         // per UiEntry: something of it was drawn
    std::vector<uint8_t> ui_subject_;       // per UiEntry: a text or readout to keep clear
    // What the ads SDK's stand-ins drew over the scene's UI, in draw order: a banner covers
    // what it overlaps; a full-screen ad or form hides what it covers.
    struct AdCover {
        gfx::PixelRect rect;
        bool screen = false;
        const std::string* name = nullptr;
    };
    std::vector<AdCover> ad_covers_;
    int ui_w_ = 0, ui_h_ = 0;
    HostShown host_shown_;
    std::vector<Entry> entries_;
    std::vector<UiEntry> ui_;
    std::vector<LightEntry> lights_;
    std::vector<CameraEntry> cameras_;
    std::vector<std::shared_ptr<const Life>> lives_;  // every cached object, for staleness
    // Generated terrains by their parameters, so a level restart reuses them.
    std::unordered_map<const HeightField*, std::unique_ptr<TerrainData>> terrains_;
    std::vector<TerrainData*> live_terrains_;
    uint64_t runtime_id_ = 0;
    const void* scene_ = nullptr;
    std::size_t object_count_ = 0;
    const void* last_object_ = nullptr;
    std::size_t ui_count_ = 0;
    SceneViewStats stats_;
};

// The frame's camera when the scene has none: behind and above `target`, looking at it.
gfx::Camera camera_behind(gfx::Vec3 target, gfx::Quat rotation, float distance, float height);

// "#RRGGBB" or "#RRGGBBAA" as a colour; `fallback` when malformed.
gfx::Rgba parse_color(std::string_view s, gfx::Rgba fallback = {1, 1, 1, 1});

}  // namespace slog
