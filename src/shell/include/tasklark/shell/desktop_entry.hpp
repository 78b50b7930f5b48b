#pragma once
// Desktop-entry texts (the autostart entry).

#include <string>
#include <vector>

namespace tasklark::shell {

// The value of an `Exec=` key that starts `argv` as it is: each argument quoted, '"', '`', '$' and
// '\' escaped inside the quotes, '%' doubled, then escaped once more as a string value.
std::string desktop_exec_line(const std::vector<std::string>& argv);

// The autostart entry: `argv` started at sign-in, listed with the program's name and icon (the icon
// name the installed program's own entry uses).
std::string autostart_entry(const std::string& name, const std::string& icon,
                            const std::vector<std::string>& argv);

}  // namespace tasklark::shell
