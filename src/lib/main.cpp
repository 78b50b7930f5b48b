#include "tasklark/host/run.hpp"
#include "tasklark/manifest/context.hpp"

int main() { tasklark::host::run_app(tasklark::manifest::generated_context); }
