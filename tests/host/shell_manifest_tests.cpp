// The manifest as the shell enforces and serves it.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "host_fixture.hpp"
#include "tasklark/manifest/assets.hpp"
#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/permissions.hpp"
#include "tasklark/shell/assets.hpp"
#include "tasklark/shell/bridge.hpp"

namespace tasklark::host {
namespace {

using manifest::WINDOW_LABELS;
using shell::kAppOrigin;

// One row of the permission table: an operation, the origin it is asked from, and whether each
// label in WINDOW_LABELS should be allowed it.
struct Call {
  std::string op;
  std::string origin;
  bool allowed;
};

// Lets gtest name a failing row by its operation and origin instead of dumping the struct's bytes.
void PrintTo(const Call& c, std::ostream* out) { *out << c.op << " from " << c.origin; }

class PermissionTable : public ::testing::TestWithParam<Call> {};

// Every label in WINDOW_LABELS must give the row's answer. A label outside that list ("settings")
// must be refused even for operations the row allows, so the window name is checked as well as the
// operation.
TEST_P(PermissionTable, GivesTheFourWindowsTheSameRights) {
  const auto list = manifest::permission_list();
  const auto& [op, origin, allowed] = GetParam();
  for (std::string_view label : WINDOW_LABELS) {
    EXPECT_EQ(shell::permitted(list, label, origin, op), allowed) << label;
  }
  EXPECT_FALSE(shell::permitted(list, "settings", origin, op)) << "an unknown window";
}

// Six operations are allowed from kAppOrigin and four are refused from it. Two rows ask for an
// allowed operation (window:show) from other origins and expect refusal, so the origin is matched
// as well as the operation.
INSTANTIATE_TEST_SUITE_P(
    Operations, PermissionTable,
    ::testing::Values(Call{"window:show", std::string(kAppOrigin), true},
                      Call{"window:start_dragging", std::string(kAppOrigin), true},
                      Call{"window:create", std::string(kAppOrigin), true},
                      Call{"menu:popup", std::string(kAppOrigin), true},
                      Call{"fs:write_text_file", std::string(kAppOrigin), true},
                      Call{"process:exit", std::string(kAppOrigin), true},
                      Call{"window:set_title", std::string(kAppOrigin), false},
                      Call{"window:set_skip_taskbar", std::string(kAppOrigin), false},
                      Call{"window:set_decorations", std::string(kAppOrigin), false},
                      Call{"command", std::string(kAppOrigin), false},
                      Call{"window:show", "https://elsewhere.example", false},
                      Call{"window:show", "http://localhost:1420", false}));

// This walks the whole of PERMITTED_OPERATIONS rather than a chosen sample, so any operation added
// to that list must also be granted to "themes" from the app origin.
TEST(PermissionTable, AllowsEveryListedOperationToTheThemesWindow) {
  const auto list = manifest::permission_list();
  for (const auto& op : manifest::PERMITTED_OPERATIONS) {
    EXPECT_TRUE(shell::permitted(list, "themes", kAppOrigin, op.operation)) << op.operation;
  }
}

using PageRefusal = testing_support::HostTest;

// Runs end to end: the page asks for an unlisted operation and must get back exactly the err reply
// built from refusal_text for that operation and window.
TEST_F(PageRefusal, AnOperationOutsideTheListFailsInThePage) {
  build_and_start();
  const auto reply = nlohmann::json::parse(
      fake().page_call("main", R"({"op":"window:set_title","args":{"label":"main","title":"x"}})"));
  EXPECT_EQ(reply, testing_support::err(shell::refusal_text("window:set_title", "main")));
}

// Looks the path up in a table built from ASSET_TABLE and brotli-unpacks the match. A missing path
// and a failed unpack both return "", and a failed unpack also records a test failure, so callers
// can test for emptiness.
std::string unpacked(std::string_view path) {
  const auto* asset = shell::find_asset(
      shell::AssetTable(manifest::ASSET_TABLE.begin(), manifest::ASSET_TABLE.end()), path);
  if (!asset) return {};
  auto text = shell::unpack_brotli(asset->brotli);
  EXPECT_TRUE(text.ok()) << path;
  return text.ok() ? *text : std::string();
}

// Fixes the table order that the other tests index into: 0 is the stylesheet, 1 the page, and 2
// the main script.
TEST(StoredContent, HoldsTheStylesheetThePageAndTheScriptInOrder) {
  const auto& table = manifest::ASSET_TABLE;
  EXPECT_TRUE(table[0].path.starts_with("/assets/") && table[0].path.ends_with(".css"));
  EXPECT_EQ(table[1].path, "/index.html");
  EXPECT_TRUE(table[2].path.starts_with("/assets/") && table[2].path.ends_with(".js"));

  // The page refers to the script and the stylesheet by exactly their names.
  const std::string page = unpacked("/index.html");
  EXPECT_NE(page.find(std::string(table[0].path)), std::string::npos);
  EXPECT_NE(page.find(std::string(table[2].path)), std::string::npos);

  // The chunks follow, each named by a script; the in-page stand-in shell is not stored.
  std::string scripts;
  // Joins the main script and every later entry so that each chunk's file name can be searched for
  // in the scripts as a whole.
  for (std::size_t i = 2; i < table.size(); ++i) scripts += unpacked(table[i].path);
  // Each entry from index 3 on must be a script under /assets/ and must be named, without that
  // prefix, somewhere in the scripts. No stored path may contain "standIn".
  for (std::size_t i = 3; i < table.size(); ++i) {
    const std::string_view path = table[i].path;
    EXPECT_TRUE(path.starts_with("/assets/") && path.ends_with(".js")) << path;
    EXPECT_NE(scripts.find(std::string(path.substr(std::string_view("/assets/").size()))),
              std::string::npos)
        << path;
    EXPECT_EQ(path.find("standIn"), std::string_view::npos) << path;
  }
}

// One lookup row: a path, whether find_asset should find it, and the content-type prefix expected
// when it does.
struct Lookup {
  std::string path;
  bool found;
  std::string type_prefix;
};

void PrintTo(const Lookup& l, std::ostream* out) { *out << l.path; }

class AssetLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(AssetLookup, FindsStoredPathsWithTheirContentType) {
  const auto& [path, found, type_prefix] = GetParam();
  const shell::AssetTable table(manifest::ASSET_TABLE.begin(), manifest::ASSET_TABLE.end());
  // The row values "css" and "js" are replaced by the stored paths of entries 0 and 2. Every other
  // row value is looked up as written.
  const std::string key = path == "css"  ? std::string(manifest::ASSET_TABLE[0].path)
                          : path == "js" ? std::string(manifest::ASSET_TABLE[2].path)
                                         : path;
  EXPECT_EQ(shell::find_asset(table, key) != nullptr, found) << key;
  if (found) {
    // Compared by prefix only, so anything after the media type does not fail the row.
    EXPECT_TRUE(shell::content_type(key).starts_with(type_prefix)) << shell::content_type(key);
    EXPECT_FALSE(unpacked(key).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AssetLookup,
    ::testing::Values(Lookup{"/index.html", true, "text/html"}, Lookup{"css", true, "text/css"},
                      Lookup{"js", true, "text/javascript"}, Lookup{"/favicon.ico", false, ""},
                      Lookup{"/assets/", false, ""}, Lookup{"index.html", false, ""}));

// Hashes the unpacked main script with SHA-256 and encodes the digest in padded standard base64.
// It then wraps the result as 'sha256-…' and expects both SCRIPT_HASH and
// generated_context().script_hash to equal it.
TEST(StoredContent, CarriesTheHashOfTheUnpackedScript) {
  // libsodium must be initialised before hashing; a negative result means it failed.
  ASSERT_GE(sodium_init(), 0);
  const std::string script = unpacked(manifest::ASSET_TABLE[2].path);
  ASSERT_FALSE(script.empty());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  EXPECT_EQ(manifest::SCRIPT_HASH, "'sha256-" + std::string(b64) + "'");
  // 32 digest bytes give 44 padded base64 characters, and the quote plus "sha256-" (8) and the
  // closing quote (1) make 53.
  EXPECT_EQ(manifest::SCRIPT_HASH.size(), 53u);
  EXPECT_EQ(manifest::generated_context().script_hash, manifest::SCRIPT_HASH);
}

}  // namespace
}  // namespace tasklark::host
