#pragma once

#include "tasklark/auth/session.hpp"

namespace tasklark::host {

using auth::Account;
using auth::Session;

}  // namespace tasklark::host
