#pragma once
// The host built on the fake shell, as run_app builds it, with the real manifest unless a test
// changes it first.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tasklark/host/run.hpp"
#include "tasklark/manifest/context.hpp"
#include "tasklark/shell/app.hpp"
#include "tasklark/shell/fake.hpp"

namespace tasklark::host::testing_support {

class HostTest : public ::testing::Test {
 protected:
  // Builds the application; call start() to run windows and setup.
  void build(shell::Context context = manifest::generated_context()) {
    auto built = app_builder().build(std::move(context));
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = std::move(*built);
  }
  void build_and_start() {
    build();
    auto started = fake().start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  shell::App& app() { return *app_; }
  shell::fake::Controller& fake() { return shell::fake::controller(*app_); }

  // A host command as the page of `label` sends it; answers the reply {"ok": ...} or {"err": ...}.
  nlohmann::json command(const std::string& name, nlohmann::json args = nlohmann::json::object(),
                         const std::string& label = "main") {
    const nlohmann::json request{{"op", "command"}, {"args", {{"name", name}, {"args", args}}}};
    const std::string reply = fake().page_call(label, request.dump());
    EXPECT_FALSE(reply.empty()) << name << " left the page waiting";
    return reply.empty() ? nlohmann::json() : nlohmann::json::parse(reply);
  }

 private:
  std::unique_ptr<shell::App> app_;
};

// XDG_DATA_HOME pointed at a temporary folder of its own while it lives; the folder goes with it.
class TemporaryDataHome {
 public:
  TemporaryDataHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tasklark-host-data-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  ~TemporaryDataHome() {
    if (old_) {
      ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::remove_all(folder_);
  }
  TemporaryDataHome(const TemporaryDataHome&) = delete;
  TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

  // The program's own folder in it.
  std::filesystem::path app_folder() const { return folder_ / "com.velmora.tasklark"; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> old_;
};

inline nlohmann::json ok(nlohmann::json value = nullptr) { return {{"ok", std::move(value)}}; }
inline nlohmann::json err(std::string text) { return {{"err", std::move(text)}}; }

}  // namespace tasklark::host::testing_support
