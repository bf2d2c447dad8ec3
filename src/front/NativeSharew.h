#pragma once
// The share button: hands the game's title and store link to the phone's share sheet.
#include <string>

#include "platform/engine/class_desc.h"

namespace slog {

class NativeSharew : public Cloneable<NativeSharew, Behaviour> {
  public:
    static void describe(ClassBuilder<NativeSharew>& b);

    void awake() override;
    void OnAndroidTextSharingClick();
    Seq ShareAndroidText();

    const std::string& subject_text() const { return subject; }
    const std::string& body_text() const { return body; }

  private:
    void share();
    std::string subject = "Slogmire";
    std::string body;  // the game's own store page, from the settings
};

}  // namespace slog
