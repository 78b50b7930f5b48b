#pragma once
// The host built on the fake shell, as run_app builds it, with the real manifest unless a test
// changes it first.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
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

inline nlohmann::json ok(nlohmann::json value = nullptr) { return {{"ok", std::move(value)}}; }
inline nlohmann::json err(std::string text) { return {{"err", std::move(text)}}; }

}  // namespace tasklark::host::testing_support
