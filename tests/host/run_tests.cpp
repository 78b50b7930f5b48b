/*
 * Checks how the host starts and ends. build_manifest runs a context builder on a separate thread
 * and, if the builder throws, exits with status 101 and writes one line to stderr. run_app refuses
 * a plain http updater endpoint before the loop. finish_run turns a run's result into an exit
 * status and a message. The StartUp tests use the host fixture to check the seven registered
 * facilities and which platform calls start makes first and last.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host_fixture.hpp"
#include "tasklark/host/run.hpp"
#include "tasklark/manifest/context.hpp"

namespace tasklark::host {
namespace {

using testing_support::HostTest;

TEST(BuildManifest, AnswersWhatTheBuilderMadeOnItsOwnThread) {
  const auto context = build_manifest([] {
    shell::Context c = manifest::generated_context();
    char name[16] = {};
    // Linux thread names hold at most 15 characters plus the NUL, hence 16 bytes; the builder
    // reports the name of the thread it runs on.
    pthread_getname_np(pthread_self(), name, sizeof name);
    c.product_name = name;
    return c;
  });
  EXPECT_EQ(context.product_name, "manifest");
  EXPECT_EQ(context.windows.size(), 1u);
}

TEST(BuildManifestDeathTest, AFailingBuilderWritesOneLineAndEndsWith101) {
  // The threadsafe style re-runs the test binary for the death test instead of forking the process
  // as it stands.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_manifest([]() -> shell::Context { throw std::runtime_error("broken"); }),
              ::testing::ExitedWithCode(101),
              ::testing::Eq("creating the generated manifest failed\n"));
}

TEST(RunAppDeathTest, AnInsecureUpdateEndpointStopsBeforeTheLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_app([] {
                auto context = manifest::generated_context();
                context.updater.endpoints = {"http://updates.tasklark.invalid/latest.json"};
                return context;
              }),
              ::testing::ExitedWithCode(101),
              ::testing::Eq("running the application failed: The configured "
                            "updater endpoint must use a secure protocol like `https`.\n"));
}

struct Outcome {
  shell::Result<int> result;
  int status;
  std::string written;
};

TEST(FinishRun, SaysWhatEndedTheRun) {
  const std::vector<Outcome> outcomes{
      {0, 0, ""},
      {3, 3, ""},
      {shell::fail("error encountered during setup hook: boom"), 101,
       "Failed to setup app: error encountered during setup hook: boom\n"},
      {shell::fail("cannot open display"), 101,
       "running the application failed: cannot open display\n"},
  };
  // A value becomes the status and nothing is written. An error gives 101, and its message prefix
  // depends on whether it came from the setup hook.
  for (const auto& [result, status, written] : outcomes) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(finish_run(result), status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), written);
  }
}

using StartUp = HostTest;

TEST_F(StartUp, RegistersTheSevenFacilitiesInOrder) {
  build();
  const auto& facilities = app().facilities();
  ASSERT_EQ(facilities.size(), 7u);
  // Each facility's variant index equals its position, so the order follows the variant's
  // alternatives.
  for (std::size_t i = 0; i < facilities.size(); ++i) EXPECT_EQ(facilities[i].index(), i);
  EXPECT_TRUE(std::get<shell::facility::Autostart>(facilities[0]).args.empty());
}

TEST_F(StartUp, CreatesTheHiddenMainWindowThenRunsSetup) {
  build();
  ASSERT_TRUE(fake().start().ok());
  const auto window = fake().window("main");
  ASSERT_TRUE(window.has_value());
  EXPECT_FALSE(window->visible) << "the page shows it";
  const auto calls = fake().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().op, "window:create");
  // The main window is the first platform call and the tray icon the last.
  EXPECT_EQ(calls.back().op, "tray:create");
}

}  // namespace
}  // namespace tasklark::host
