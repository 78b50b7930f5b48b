#include "tasklark/host/update_commands.hpp"

namespace tasklark::host {

// Until the HTTPS client lands every request fails as a transport failure would.
update::Transport program_transport(const net::Trust& /*trust*/) {
  return [](const net::Request&) -> net::Outcome {
    return net::Failure{net::FailureKind::Unsendable, "the HTTPS client is not in this build yet"};
  };
}

}  // namespace tasklark::host
