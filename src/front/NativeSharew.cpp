/*
 * Turns a button press into an Android share chooser: the press starts a sequence, the sequence
 * waits for the end of the frame, and only then is the intent built and launched through the Java
 * bridge. The shared text is composed once, in awake, so that has to run before the first press.
 */
#include "front/NativeSharew.h"

#include "platform/engine/runtime.h"
#include "platform/phone/bridge.h"

namespace slog {

void NativeSharew::describe(ClassBuilder<NativeSharew>& b) {
    b.op("OnAndroidTextSharingClick", &NativeSharew::OnAndroidTextSharingClick)
        .seq("ShareAndroidText", &NativeSharew::ShareAndroidText);
}

void NativeSharew::awake() {
    Runtime& rt = runtime();
    // The package id is joined on with no separator, so the configured link has to end exactly
    // where the id belongs.
    body = rt.settings().link("store_details") + rt.device().package_id();
}

void NativeSharew::OnAndroidTextSharingClick() {
    start_sequence(ShareAndroidText(), "ShareAndroidText");
}

Seq NativeSharew::ShareAndroidText() {
    co_await end_of_frame();
    share();
}

// A bridge that fails (no activity, a Java exception) costs the player the share sheet only.
void NativeSharew::share() {
    using namespace phone;
    Runtime& rt = runtime();
    try {
        Bridge& br = bridge(rt);
        JavaClass cls = br.find_class("android.content.Intent");
        JavaObject intent = br.new_object(cls);
        br.call(intent, "setAction", {br.get_static_string(cls, "ACTION_SEND")});
        br.call(intent, "setType", {std::string("text/plain")});
        br.call(intent, "putExtra", {br.get_static_string(cls, "EXTRA_SUBJECT"), subject});
        br.call(intent, "putExtra",
                {br.get_static_string(cls, "EXTRA_TITLE"), std::string("TITLE")});
        br.call(intent, "putExtra", {br.get_static_string(cls, "EXTRA_TEXT"), body});
        JavaObject activity = br.current_activity();
        // createChooser is a static method of Intent that wraps the send intent, so the chooser is
        // started, not the intent itself.
        JavaObject chooser =
            br.call_static(cls, "createChooser", {intent, std::string("Share Via")});
        br.call(activity, "startActivity", {chooser});
    } catch (const BridgeError& e) {
        rt.log_error(std::string("share failed: ") + e.what());
    }
}

}  // namespace slog
