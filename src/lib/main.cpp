/*
 * Start-up in a fixed order: an unconfirmed update swap is undone first, and a --version start
 * check is answered before the profile is touched and the app runs.
 */
#include "tasklark/host/private_profile.hpp"
#include "tasklark/host/run.hpp"
#include "tasklark/host/update_swap.hpp"
#include "tasklark/manifest/context.hpp"
#include "tasklark/shell/proxy_resolver.hpp"

int main(int argc, char** argv) {
  tasklark::host::undo_unconfirmed_swap(argv);
  tasklark::shell::choose_readable_proxy_resolver();
  tasklark::host::answer_start_check(argc, argv);
  tasklark::host::keep_profile_private();
  tasklark::host::run_app(tasklark::manifest::generated_context);
}
