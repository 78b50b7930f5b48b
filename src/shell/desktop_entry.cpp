#include "tasklark/shell/desktop_entry.hpp"

namespace tasklark::shell {

namespace {

// Quoted for the Exec rules, then escaped for the key file: a reader first undoes the string
// escapes, so a backslash meant for the quoting is written twice.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        out += "\\\\";
        out += c;
        break;
      case '\\':
        out += "\\\\\\\\";
        break;
      case '%':
        out += "%%";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string desktop_exec_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += quoted(arg);
  }
  return line;
}

std::string autostart_entry(const std::string& name, const std::string& icon,
                            const std::vector<std::string>& argv) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + icon +
         "\nExec=" + desktop_exec_line(argv) + "\nX-GNOME-Autostart-enabled=true\n";
}

}  // namespace tasklark::shell
