#include "tasklark/host/private_profile.hpp"
#include "tasklark/host/run.hpp"
#include "tasklark/manifest/context.hpp"

int main(int argc, char** argv) {
  tasklark::host::answer_start_check(argc, argv);
  tasklark::host::keep_profile_private();
  tasklark::host::run_app(tasklark::manifest::generated_context);
}
