/*
 * Models in memory just enough of Android's intent calls for a text share to run without a phone.
 * A caller makes an intent, fills it through call, may wrap it in a chooser with call_static, and
 * passes the result to startActivity on the activity handle, which hands subject and text to the
 * host. Handles are plain numbers resolved against a list of intents that only grows, so they hold
 * for the bridge's lifetime. Names outside this set and missing or wrongly typed arguments throw
 * BridgeError with a Java-style message.
 */
#include "platform/phone/bridge.h"

#include "platform/engine/runtime.h"

namespace slog::phone {

namespace {

constexpr const char* kIntentClass = "android.content.Intent";
constexpr uint64_t kActivityId = 1;

// The platform's values of the constants the share sheet reads.
const std::pair<const char*, const char*> kIntentStatics[] = {
    {"ACTION_SEND", "android.intent.action.SEND"},
    {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
    {"EXTRA_TITLE", "android.intent.extra.TITLE"},
    {"EXTRA_TEXT", "android.intent.extra.TEXT"},
};

// The result refers into args, so it lives no longer than the caller's vector. The message counts
// from 1: a missing args[0] is reported as argument 1.
const std::string& text_arg(const std::vector<JavaValue>& args, std::size_t i,
                            const std::string& method) {
    if (i >= args.size() || !std::holds_alternative<std::string>(args[i]))
        throw BridgeError("java.lang.NoSuchMethodError: " + method + " needs a string argument " +
                          std::to_string(i + 1));
    return std::get<std::string>(args[i]);
}

JavaObject object_arg(const std::vector<JavaValue>& args, std::size_t i,
                      const std::string& method) {
    if (i >= args.size() || !std::holds_alternative<JavaObject>(args[i]))
        throw BridgeError("java.lang.NoSuchMethodError: " + method + " needs an object argument " +
                          std::to_string(i + 1));
    return std::get<JavaObject>(args[i]);
}

void require_intent_class(const JavaClass& cls) {
    if (cls.name != kIntentClass)
        throw BridgeError("java.lang.ClassNotFoundException: " + cls.name);
}

struct Slot {
    std::shared_ptr<Bridge> bridge;
};

}  // namespace

std::string Intent::extra(const std::string& key) const {
    for (auto& [k, v] : extras)
        if (k == key) return v;
    return {};
}

JavaClass StandInBridge::find_class(const std::string& name) {
    // Logged before the check, so refused calls appear in the log too.
    calls_.push_back("class " + name);
    JavaClass c{name};
    require_intent_class(c);
    return c;
}

JavaObject StandInBridge::new_object(const JavaClass& cls) {
    calls_.push_back("new " + cls.name);
    require_intent_class(cls);
    intents_.push_back(std::make_unique<Intent>());
    // The size is read after the push: the first intent has index 0, size 1 and so id 2.
    return JavaObject{intents_.size() + 1};
}

const Intent* StandInBridge::intent(JavaObject o) const {
    // Ids 0 (null) and 1 (the activity) are turned away first, since subtracting 2 would wrap the
    // unsigned id round.
    if (o.id < 2 || o.id - 2 >= intents_.size()) return nullptr;
    return intents_[o.id - 2].get();
}

Intent& StandInBridge::intent_at(JavaObject o, const std::string& method) {
    if (!o) throw BridgeError("java.lang.NullPointerException: " + method + " on null");
    if (const Intent* i = intent(o)) return const_cast<Intent&>(*i);
    throw BridgeError("java.lang.NoSuchMethodError: " + method);
}

JavaObject StandInBridge::call(JavaObject target, const std::string& method,
                               const std::vector<JavaValue>& args) {
    calls_.push_back("call " + method);
    if (target.id == kActivityId) {
        if (method != "startActivity") throw BridgeError("java.lang.NoSuchMethodError: " + method);
        const Intent& chooser = intent_at(object_arg(args, 0, method), method);
        // Stored as a copy, so later changes to the intent leave this record as it was when
        // started.
        started_.push_back(chooser);
        // A chooser's text comes from the intent it wraps. A plain intent has target 0, which
        // resolves to nothing, so its own extras are shared.
        const Intent* shared = intent(JavaObject{chooser.target});
        const Intent& what = shared ? *shared : chooser;
        std::string subject = what.extra("android.intent.extra.SUBJECT");
        std::string text = what.extra("android.intent.extra.TEXT");
        if (rt_.tracing()) rt_.trace("share", subject + " | " + text);
        rt_.host().share(subject, text);
        return {};
    }
    Intent& in = intent_at(target, method);
    if (method == "setAction")
        in.action = text_arg(args, 0, method);
    else if (method == "setType")
        in.type = text_arg(args, 0, method);
    else if (method == "putExtra")
        in.extras.emplace_back(text_arg(args, 0, method), text_arg(args, 1, method));
    else
        throw BridgeError("java.lang.NoSuchMethodError: " + method);
    return target;  // the setters return the intent itself
}

std::string StandInBridge::get_static_string(const JavaClass& cls, const std::string& field) {
    calls_.push_back("static " + field);
    require_intent_class(cls);
    for (auto& [name, value] : kIntentStatics)
        if (field == name) return value;
    throw BridgeError("java.lang.NoSuchFieldError: " + field);
}

JavaObject StandInBridge::call_static(const JavaClass& cls, const std::string& method,
                                      const std::vector<JavaValue>& args) {
    calls_.push_back("static-call " + method);
    require_intent_class(cls);
    if (method != "createChooser") throw BridgeError("java.lang.NoSuchMethodError: " + method);
    JavaObject target = object_arg(args, 0, method);
    // Called for its checks alone: null or a handle that is no intent throws before a chooser is
    // made.
    intent_at(target, method);
    auto chooser = std::make_unique<Intent>();
    chooser->action = "android.intent.action.CHOOSER";
    chooser->target = target.id;
    chooser->chooser_title = text_arg(args, 1, method);
    intents_.push_back(std::move(chooser));
    return JavaObject{intents_.size() + 1};
}

JavaObject StandInBridge::current_activity() {
    calls_.push_back("activity");
    return JavaObject{kActivityId};
}

Bridge& bridge(Runtime& rt) {
    Slot& s = rt.global<Slot>();
    // Made on first use, and again if a null bridge was installed.
    if (!s.bridge) s.bridge = std::make_shared<StandInBridge>(rt);
    return *s.bridge;
}

// References obtained from bridge() earlier still point to the replaced bridge, which is destroyed
// once its last owner lets go.
void install_bridge(Runtime& rt, std::shared_ptr<Bridge> b) {
    rt.global<Slot>().bridge = std::move(b);
}

}  // namespace slog::phone
