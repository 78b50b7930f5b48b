#include "tasklark/update/windows_params.hpp"

namespace tasklark::update {
namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// Inside an installer property in double quotes a quote is written twice; an argument that would
// split or vanish is itself enclosed in doubled quotes.
std::string msi_property_arg(std::string_view arg) {
  std::string escaped;
  for (const char c : arg) escaped += c == '"' ? std::string("\"\"") : std::string(1, c);
  if (arg.empty() || arg.find_first_of(" \t\"") != std::string_view::npos)
    return "\"\"" + escaped + "\"\"";
  return escaped;
}

}  // namespace

std::string quote_windows_arg(std::string_view arg) {
  // "/" too, so the installer does not take the argument for one of its own options. A quote is
  // escaped, quoted or not.
  const bool quoted = arg.empty() || arg.find_first_of(" \t/") != std::string_view::npos;
  std::string out = quoted ? "\"" : "";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote they are doubled too.
  out.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) out += '"';
  return out;
}

std::string installer_parameters(InstallMode mode, const std::vector<std::string>& args) {
  std::vector<std::string> parts;
  if (mode == InstallMode::Passive) parts = {"/P", "/R"};
  if (mode == InstallMode::Quiet) parts = {"/S", "/R"};
  parts.insert(parts.end(), {"/UPDATE", "/ARGS"});
  for (const std::string& arg : args) parts.push_back(quote_windows_arg(arg));
  return join(parts);
}

std::string msiexec_path(const std::optional<std::string>& system_root) {
  if (!system_root) return "msiexec.exe";
  return *system_root + "\\System32\\msiexec.exe";
}

std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& args) {
  const char* ui = mode == InstallMode::Passive ? "/passive"
                   : mode == InstallMode::Quiet ? "/quiet"
                                                : "/qb+";
  std::vector<std::string> launch_args;
  for (const std::string& arg : args) launch_args.push_back(msi_property_arg(arg));
  return join({"/i", quote_windows_arg(package_path), ui, "/promptrestart", "AUTOLAUNCHAPP=True",
               "LAUNCHAPPARGS=\"" + join(launch_args) + "\""});
}

}  // namespace tasklark::update
