// Writes what the desktop needs to know of the program, from the program's own constants, so the
// menu, the icon theme and software centres show what the program says of itself:
//   desktop_files FOLDER ENTRY_TEMPLATE METAINFO_TEMPLATE DATE
// writes FOLDER/icons/<size>x<size>/apps/<identifier>.png at each size the icon is made in, and the
// two templates configured (@TASKLARK_...@ names; unknown names are kept for the install step) as
// FOLDER/<identifier>.desktop.in and FOLDER/<identifier>.metainfo.xml.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/icon.hpp"
#include "tasklark/manifest/release_notes.hpp"
#include "tasklark/net/markup.hpp"

namespace {

namespace manifest = tasklark::manifest;

bool write_icons(const std::string& theme) {
  for (const std::uint32_t size : manifest::ICON_IMAGE_SIZES) {
    const std::string folder =
        theme + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
      std::perror(folder.c_str());
      return false;
    }
    auto icon = manifest::draw_icon(size);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
    const std::string file = folder + "/" + manifest::IDENTIFIER + ".png";
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error->message);
      g_error_free(error);
      return false;
    }
  }
  return true;
}

bool configure(const std::string& from, const std::string& to,
               const std::map<std::string, std::string>& values) {
  std::ifstream in(from, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", from.c_str());
    return false;
  }
  std::string out = text.str();
  for (const auto& [name, value] : values) {
    const std::string mark = "@" + name + "@";
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  std::ofstream file(to, std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "cannot write %s\n", to.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER ENTRY_TEMPLATE METAINFO_TEMPLATE DATE\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string identifier = manifest::IDENTIFIER;
  // The newest entry of the release notes is this version's.
  const auto notes = nlohmann::json::parse(manifest::RELEASE_NOTES).at(0).at("notes");
  const std::map<std::string, std::string> values{
      {"TASKLARK_IDENTIFIER", identifier},
      {"TASKLARK_PRODUCT_NAME", manifest::PRODUCT_NAME},
      {"TASKLARK_VERSION", manifest::VERSION},
      {"TASKLARK_RELEASE_DATE", argv[4]},
      {"TASKLARK_RELEASE_NOTES", tasklark::net::escape_markup(notes.get<std::string>())},
  };
  const bool ok = write_icons(folder + "/icons") &&
                  configure(argv[2], folder + "/" + identifier + ".desktop.in", values) &&
                  configure(argv[3], folder + "/" + identifier + ".metainfo.xml", values);
  return ok ? 0 : 1;
}
