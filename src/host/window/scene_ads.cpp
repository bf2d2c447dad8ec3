// The SDK stand-ins on screen, over the scene's UI: a banner is a labelled box at its position
// and size (density-independent units scaled like the UI), a full-screen ad covers the window
// with a label and a close button, the consent form is a panel with accept and close buttons.
#include "host/window/scene_view_parts.h"
#include "platform/ads/stand_ins.h"

namespace slog {

namespace {

constexpr gfx::Rgba kBannerFill{0.93f, 0.93f, 0.88f, 0.95f};
constexpr gfx::Rgba kBannerText{0.15f, 0.15f, 0.15f, 1};
constexpr gfx::Rgba kAdFill{0.06f, 0.09f, 0.14f, 1};
constexpr gfx::Rgba kAdText{0.95f, 0.85f, 0.45f, 1};
constexpr gfx::Rgba kCloseFill{0.75f, 0.2f, 0.18f, 1};
constexpr gfx::Rgba kDim{0, 0, 0, 0.6f};
constexpr gfx::Rgba kFormFill{0.96f, 0.96f, 0.96f, 1};
constexpr gfx::Rgba kAcceptFill{0.18f, 0.45f, 0.25f, 1};
constexpr gfx::Rgba kGreyFill{0.45f, 0.45f, 0.45f, 1};
constexpr gfx::Rgba kWhite{1, 1, 1, 1};

gfx::PixelRect place(ads::AdPosition p, float bw, float bh, int w, int h) {
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    using P = ads::AdPosition;
    float x = (W - bw) * 0.5f, y = (H - bh) * 0.5f;
    if (p == P::TopLeft || p == P::BottomLeft) x = 0;
    if (p == P::TopRight || p == P::BottomRight) x = W - bw;
    if (p == P::Top || p == P::TopLeft || p == P::TopRight) y = 0;
    if (p == P::Bottom || p == P::BottomLeft || p == P::BottomRight) y = H - bh;
    return {x, y, bw, bh};
}

// Stable identities for the stand-ins' buttons across frames.
const std::string kCloseName = "AdClose", kAcceptName = "ConsentAccept",
                  kConsentCloseName = "ConsentClose", kAdPanelName = "AdScreen",
                  kFormPanelName = "ConsentForm", kBannerName = "banner";

}  // namespace

void SceneView::emit_ads(Runtime& rt, int w, int h) {
    auto& items = frame_.ui;
    const float scale = gfx::ui_scale(w, h);
    auto item = [&](gfx::PixelRect r, gfx::Rgba fill, std::string text = {}, float size = 0,
                    gfx::Rgba text_color = kWhite) {
        gfx::UiItem& it = items.emplace_back();
        it.rect = r;
        it.color = fill;
        it.text = std::move(text);
        it.text_size = size * scale;
        it.text_color = text_color;
        it.bold = size >= 40;
    };
    // A full-screen ad and the consent form are panels of their own, over the game's: the
    // back button and the keys' focus work their buttons.
    auto button = [&](gfx::PixelRect r, const std::string& name, UiHit::AdAction a,
                      const std::string& in) {
        UiHit hit{&name, nullptr, &name, UiHit::Kind::Button, DriveControl::None, true, r};
        hit.ad_action = a;
        hit.panel = &in;
        hits_.push_back(hit);
    };
    ad_covers_.clear();
    auto panel = [&](gfx::PixelRect r, const std::string& name, bool modal) {
        hits_.push_back({&name, nullptr, &name, UiHit::Kind::Panel, DriveControl::None, false, r,
                         UiHit::AdAction::None, modal ? &name : nullptr});
        ad_covers_.push_back({r, modal, &name});
    };
    const gfx::PixelRect window{0, 0, static_cast<float>(w), static_cast<float>(h)};

    ads::AdsSdkStandIn& sdk = rt.ads_stand_in();
    for (const ads::BannerInfo& b : sdk.visible_banners()) {
        gfx::PixelRect r = place(b.position, b.size.width * scale, b.size.height * scale, w, h);
        item(r, kBannerFill, "Test ad  " + b.unit, b.size.height >= 100 ? 22 : 16, kBannerText);
        panel(r, kBannerName, false);  // a banner takes the press, as a real one opens its ad
    }

    if (auto ad = sdk.on_screen()) {
        item(window, kAdFill, "Test ad: " + ad->kind + "\n" + ad->unit, 48, kAdText);
        panel(window, kAdPanelName, true);
        float s = 90 * scale;
        gfx::PixelRect close{window.w - s - 20 * scale, 20 * scale, s, s};
        item(close, kCloseFill, "X", 48);
        button(close, kCloseName, UiHit::AdAction::CloseAd, kAdPanelName);
    }

    if (rt.consent_stand_in().form_on_screen()) {
        item(window, kDim);
        panel(window, kFormPanelName, true);
        gfx::PixelRect box{(window.w - 720 * scale) * 0.5f, (window.h - 400 * scale) * 0.5f,
                           720 * scale, 400 * scale};
        item(box, kFormFill);
        item({box.x, box.y + 30 * scale, box.w, 70 * scale}, {0, 0, 0, 0}, "Your privacy", 44,
             kBannerText);
        item({box.x + 40 * scale, box.y + 110 * scale, box.w - 80 * scale, 120 * scale},
             {0, 0, 0, 0}, "We and our partners use data to show you ads that suit you.", 26,
             kBannerText);
        gfx::PixelRect accept{box.x + box.w - 300 * scale, box.y + box.h - 110 * scale, 260 * scale,
                              80 * scale};
        gfx::PixelRect closer{box.x + 40 * scale, box.y + box.h - 110 * scale, 260 * scale,
                              80 * scale};
        item(accept, kAcceptFill, "Accept", 32);
        item(closer, kGreyFill, "Close", 32);
        button(accept, kAcceptName, UiHit::AdAction::ConsentAccept, kFormPanelName);
        button(closer, kConsentCloseName, UiHit::AdAction::ConsentClose, kFormPanelName);
    }
}

}  // namespace slog
