#pragma once
// The phone's activity and intent system as the game reaches it: Java classes by name, new
// objects, method calls, static fields and methods, and the current foreground activity. On this
// machine a stand-in models the intent objects the share sheet builds, traces the shared text
// when an activity is started with it, and hands the text to the host's clipboard.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace slog {

class Runtime;

namespace phone {

// A Java exception or a broken bridge; the caller decides whether the game goes on.
class BridgeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct JavaClass {
    std::string name;
};
// A handle on a Java object; 0 is null.
struct JavaObject {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};
using JavaValue = std::variant<std::string, JavaObject>;

class Bridge {
  public:
    virtual ~Bridge() = default;
    virtual JavaClass find_class(const std::string& name) = 0;
    virtual JavaObject new_object(const JavaClass& cls) = 0;
    virtual JavaObject call(JavaObject target, const std::string& method,
                            const std::vector<JavaValue>& args) = 0;
    virtual std::string get_static_string(const JavaClass& cls, const std::string& field) = 0;
    virtual JavaObject call_static(const JavaClass& cls, const std::string& method,
                                   const std::vector<JavaValue>& args) = 0;
    // The activity the host keeps as the foreground one.
    virtual JavaObject current_activity() = 0;
};

// What the stand-in knows of an intent.
struct Intent {
    std::string action, type;
    std::vector<std::pair<std::string, std::string>> extras;  // in the order they were put
    uint64_t target = 0;                                      // a chooser's wrapped intent
    std::string chooser_title;
    std::string extra(const std::string& key) const;
};

// Intents and the activity, as far as the share sheet uses them; anything else is a Java
// exception (BridgeError), as an unknown name would be on a phone.
class StandInBridge : public Bridge {
  public:
    explicit StandInBridge(Runtime& rt) : rt_(rt) {}
    JavaClass find_class(const std::string& name) override;
    JavaObject new_object(const JavaClass& cls) override;
    JavaObject call(JavaObject target, const std::string& method,
                    const std::vector<JavaValue>& args) override;
    std::string get_static_string(const JavaClass& cls, const std::string& field) override;
    JavaObject call_static(const JavaClass& cls, const std::string& method,
                           const std::vector<JavaValue>& args) override;
    JavaObject current_activity() override;

    // Every bridge operation so far, one line each ("new android.content.Intent", ...).
    const std::vector<std::string>& calls() const { return calls_; }
    // The intents started as activities, in order (for a chooser: the chooser intent).
    const std::vector<Intent>& started() const { return started_; }
    const Intent* intent(JavaObject o) const;

  private:
    Intent& intent_at(JavaObject o, const std::string& method);
    Runtime& rt_;
    std::vector<std::unique_ptr<Intent>> intents_;  // id = index + 2; 1 is the activity
    std::vector<std::string> calls_;
    std::vector<Intent> started_;
};

// The runtime's bridge: the stand-in unless a test or a phone host installed another.
Bridge& bridge(Runtime& rt);
void install_bridge(Runtime& rt, std::shared_ptr<Bridge> b);

}  // namespace phone
}  // namespace slog
