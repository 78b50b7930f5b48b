/*
 * Builds and runs the app. The manifest context is built on its own pthread with a set stack size.
 * Build settings then add a trusted certificate, the sync server address and the content policy.
 * The shell app is built and run, and its outcome becomes the exit code. Fatal paths print one
 * line to stderr and end with status 101.
 */
#include "tasklark/host/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tasklark/host/build_settings.hpp"
#include "tasklark/host/commands.hpp"
#include "tasklark/host/handlers.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/update_start.hpp"
#include "tasklark/manifest/context.hpp"
#include "tasklark/shell/content_policy.hpp"

namespace tasklark::host {
namespace {

constexpr std::string_view SETUP_ERROR_PREFIX = "error encountered during setup hook: ";

struct ManifestJob {
  const ManifestBuilder* build;
  std::optional<shell::Context> context;
};

// Any exception from the builder leaves the context empty, which build_manifest turns into a stop
// with MANIFEST_FAILED.
void* build_on_thread(void* arg) {
  auto* job = static_cast<ManifestJob*>(arg);
  // Named by itself, before any work: named from outside, it could run unnamed for a while.
  pthread_setname_np(pthread_self(), "manifest");
  try {
    job->context = (*job->build)();
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

}  // namespace

// _Exit skips atexit handlers and static destructors, so stderr is flushed by hand first.
void fatal_stop(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

shell::Builder app_builder() {
  shell::Builder builder;
  builder.facility(shell::facility::Autostart{})
      .facility(shell::facility::Dialogs{})
      .facility(shell::facility::FileAccess{})
      .facility(shell::facility::Clipboard{})
      .facility(shell::facility::Process{})
      .facility(shell::facility::Updates{})
      .facility(shell::facility::GlobalShortcuts{})
      .invoke_handler(invoke_app_command)
      .setup(setup_app)
      .on_window_event(handle_window_event)
      .single_instance(handle_second_start);
  return builder;
}

// The job lives on this stack and is read only after pthread_join, once the thread's write to it
// is complete.
shell::Context build_manifest(const ManifestBuilder& build) {
  ManifestJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, MANIFEST_STACK_SIZE);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, build_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    fatal_stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  }
  pthread_join(thread, nullptr);
  if (!job.context) fatal_stop(MANIFEST_FAILED);
  return std::move(*job.context);
}

void add_build_trust(shell::Context& context) {
  if (const auto& certificate = build_settings().web_server_certificate_file; !certificate.empty())
    context.web_trusted_certificates.push_back(certificate);
}

void add_build_boot_values(shell::Context& context) {
  const std::string& base = build_settings().sync_server_base;
  if (base.empty()) return;
  if (!base.starts_with("https://") || base.size() == 8)
    fatal_stop("the sync server address must be an https address, not \"" + base + "\"");
  context.page_boot_values["syncServerBase"] = base;
}

// An error carrying the setup hook prefix is reported as a setup failure. Any error exits 101,
// while success returns the app's own code.
int finish_run(const shell::Result<int>& outcome) {
  if (outcome) return *outcome;
  const std::string& error = outcome.error();
  const bool in_setup = error.starts_with(SETUP_ERROR_PREFIX);
  const std::string message =
      (in_setup ? "Failed to setup app: " : "running the application failed: ") + error;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  return 101;
}

// Only a lone "--version" argument counts. The on-demand libraries load first, so a build missing
// one fails here with 101 instead of printing a version.
void answer_start_check(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != kVersionArgument) return;
  if (auto loaded = load_libraries_opened_later(); !loaded) fatal_stop(loaded.error());
  std::printf("%s %s\n", manifest::PRODUCT_NAME, build_settings().version.c_str());
  std::fflush(stdout);
  std::exit(0);
}

void run_app(const ManifestBuilder& build) {
  shell::Builder builder = app_builder();
  shell::Context context = build_manifest(build);
  add_build_trust(context);
  add_build_boot_values(context);
  context.content_policy = shell::content_policy(context.page_boot_values);
  auto app = builder.build(std::move(context));
  if (!app) fatal_stop("running the application failed: " + app.error());
  if (const auto& settings = build_settings(); settings.page_probe)
    settings.page_probe(**app, settings.page_probe_folder);
  std::exit(finish_run((*app)->run()));
}

}  // namespace tasklark::host
