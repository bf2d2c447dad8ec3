#pragma once
// A headless game on a store of its own in a scratch folder, for the window tests that drive the
// real scenes through the runner: setup, launch and clean-up in one place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "host/runner.h"
#include "host/setup.h"
#include "platform/engine/runtime.h"

namespace slog::test {

class GameFixture : public ::testing::Test {
  protected:
    // `name` tells the scratch folders of the test binaries apart; `launch` false leaves the
    // first launch to the test (a fresh install each time, say).
    void start(const std::string& name, bool launch = true) {
        dir_ = std::filesystem::temp_directory_path() /
               ("slog-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        HostOptions o;
        o.mode = HostOptions::Mode::Headless;
        o.assets = SLOG_ASSETS;
        o.store = dir_ / "store.db";
        setup_ = make_host_setup(o);
        setup_->config.err = &err_;
        if (launch) relaunch();
    }
    void relaunch() {
        runner_.reset();
        runner_ = std::make_unique<Runner>(setup_->config);
        runner_->launch();
    }
    void TearDown() override {
        runner_.reset();
        setup_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Plays `script` (named `file` in its errors); the run must succeed.
    void play(const std::string& script, const std::string& file = "test.txt") {
        ASSERT_EQ(runner_->run_script(parse_script(script, file)), 0) << err_.str();
    }
    Runtime& rt() { return runner_->runtime(); }

    std::filesystem::path dir_;
    std::ostringstream err_;
    std::unique_ptr<HostSetup> setup_;
    std::unique_ptr<Runner> runner_;
};

}  // namespace slog::test
