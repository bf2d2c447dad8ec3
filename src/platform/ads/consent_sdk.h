#pragma once
// The consent component of the ads SDK: consent information, the consent form and the status.
// Completions arrive on the SDK's own thread; calls are made on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace slog::ads {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* consent_status_name(ConsentStatus s);  // "unknown", "not-required", ...

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> test_device_ids;  // hashed device identifiers
};

struct ConsentRequestParameters {
    bool tag_under_age_of_consent = false;
    ConsentDebugSettings debug;  // empty when none are sent
};

struct ConsentError {
    std::string message;
};

using ConsentCallback = std::function<void(std::unique_ptr<ConsentError>)>;

class ConsentForm {
  public:
    virtual ~ConsentForm() = default;
    // Presents the form; `on_closed` gets an error or none when it closes.
    virtual void show(ConsentCallback on_closed) = 0;
};

class ConsentSdk {
  public:
    virtual ~ConsentSdk() = default;
    virtual void update(const ConsentRequestParameters& params, ConsentCallback on_done) = 0;
    virtual bool is_form_available() const = 0;
    virtual void load_form(
        std::function<void(std::shared_ptr<ConsentForm>, std::unique_ptr<ConsentError>)> cb) = 0;
    virtual ConsentStatus status() const = 0;
};

}  // namespace slog::ads
