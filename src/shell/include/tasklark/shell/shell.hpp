#pragma once
// The desktop shell's public interface.

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/context.hpp"
#include "tasklark/shell/guarded.hpp"
#include "tasklark/shell/menu.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/shell/tray.hpp"
#include "tasklark/shell/types.hpp"
#include "tasklark/shell/window.hpp"
