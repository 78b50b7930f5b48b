/*
 * Checks the page store, which keeps each key's text in a file of that name inside one folder,
 * with an optional whole-number version in a file named after the key plus ".version".
 * PageStoreTest drives PageStore directly in a fresh temporary folder for each test.
 * PageStoreSplice checks apply_splice, which applies a change counted in UTF-16 units to UTF-8
 * text. PageStoreCommandTest sends page_store_read, page_store_set, page_store_splice and
 * page_store_versions through the host fixture against a temporary data home. A refused or failed
 * write leaves the previous value and version in place.
 */
#include "tasklark/host/page_store.hpp"

#include "host_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PageStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder named after the test, so tests never see each other's files;
    // removing it first drops anything left by an earlier run that stopped before TearDown.
    root_ = fs::path(testing::TempDir()) /
            ("page_store_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The store's folder sits one level below root_ and does not exist until the first write creates
  // it, which the first read in a test relies on.
  std::string folder() const { return (root_ / "page-store").string(); }

  fs::path root_;
};

TEST_F(PageStoreTest, KeepsTheLastValueOfEachKeyAndForgetsARemovedOne) {
  const PageStore store(folder());
  EXPECT_EQ(*store.read_all(), json::object());  // no folder yet
  ASSERT_TRUE(store.set("workspaces", std::string("[1]")));
  ASSERT_TRUE(store.set("workspaces", std::string("[1,2]")));
  // Values are kept as opaque text: the non-ASCII character and the escaped NUL inside this value
  // come back byte for byte.
  ASSERT_TRUE(store.set("sharedSync", std::string("{\"é\": \"\\u0000\"}")));
  ASSERT_TRUE(store.set("sharedSyncAccount", std::string("me")));
  // A null value removes the key's file, and removing a key that was never set (next line) still
  // succeeds.
  ASSERT_TRUE(store.set("sharedSyncAccount", std::nullopt));
  ASSERT_TRUE(store.set("neverThere", std::nullopt));
  EXPECT_EQ(*store.read_all(),
            (json{{"workspaces", "[1,2]"}, {"sharedSync", "{\"é\": \"\\u0000\"}"}}));
  struct stat info {};
  ASSERT_EQ(::stat((fs::path(folder()) / "workspaces").c_str(), &info), 0);
  // Value files can be read and written by their owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PageStoreTest, TakesOnlyLetterKeys) {
  const PageStore store(folder());
  for (const std::string& key :
       std::vector<std::string>{"", "../auth", "a.json", ".hidden", "key1", std::string(65, 'k')}) {
    auto done = store.set(key, std::string("x"));
    ASSERT_FALSE(done) << key;
    EXPECT_NE(done.error().find("a key is 1 to 64 letters"), std::string::npos) << done.error();
  }
  // "../auth" taken relative to the store folder would land at root_/auth, so its absence shows
  // that the refused key wrote nothing.
  EXPECT_FALSE(fs::exists(root_ / "auth"));
  // Sixty-four letters is the longest key taken.
  EXPECT_TRUE(store.set(std::string(64, 'k'), std::string("x")));
}

TEST_F(PageStoreTest, LeavesOutFilesThatAreNoKeys) {
  const PageStore store(folder());
  ASSERT_TRUE(store.set("workspaces", std::string("[]")));
  // A dot-prefixed leftover such as a half-done temporary write and a subfolder are both skipped
  // by read_all.
  std::ofstream(fs::path(folder()) / ".workspaces.tmp123") << "half";
  fs::create_directories(fs::path(folder()) / "folder");
  EXPECT_EQ(*store.read_all(), (json{{"workspaces", "[]"}}));
}

// A full disk or a file size limit: the last good copy and its version stay as they were.
TEST_F(PageStoreTest, AValueThatCannotBeWrittenLeavesThePreviousCopy) {
  const PageStore store(folder());
  ASSERT_TRUE(store.set("workspaces", std::string("[\"old\"]"), 7));
  // A file size limit fails the write for any user, the superuser too.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG ("File too large") instead of
  // ending the test process.
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Far below the 4096-byte value, so its write has to fail.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto done = store.set("workspaces", std::string(4096, 'x'), 8);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, signal_before);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("File too large"), std::string::npos) << done.error();
  EXPECT_EQ(*store.read_all(), (json{{"workspaces", "[\"old\"]"}}));
  // The refused write's version 8 was not kept either.
  EXPECT_EQ(*store.versions(), (json{{"workspaces", 7}}));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);
}

TEST_F(PageStoreTest, KeepsEachKeysVersionBesideItAndForgetsItWithTheKey) {
  const PageStore store(folder());
  EXPECT_EQ(*store.versions(), json::object());
  ASSERT_TRUE(store.set("workspaces", std::string("[1]"), 1));
  ASSERT_TRUE(store.set("workspaces", std::string("[1,2]"), 2));
  ASSERT_TRUE(store.set("sharedSync", std::string("{}")));
  ASSERT_TRUE(store.set("sharedSyncAccount", std::string("me"), 5));
  // A version file whose text is not a whole number is skipped by versions(), and because its name
  // has a dot it is not a key for read_all either.
  std::ofstream(fs::path(folder()) / "damaged.version") << "12x";
  EXPECT_EQ(*store.versions(), (json{{"workspaces", 2}, {"sharedSyncAccount", 5}}));
  EXPECT_EQ(*store.read_all(),
            (json{{"workspaces", "[1,2]"}, {"sharedSync", "{}"}, {"sharedSyncAccount", "me"}}));
  // Removing a key removes its version file too.
  ASSERT_TRUE(store.set("sharedSyncAccount", std::nullopt));
  EXPECT_EQ(*store.versions(), (json{{"workspaces", 2}}));
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  // The folder is open to its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((fs::path(folder()) / "workspaces.version").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Setting a value without a version drops the old version instead of keeping a stale one.
  ASSERT_TRUE(store.set("workspaces", std::string("[3]")));
  EXPECT_EQ(*store.versions(), json::object());
}

// The page counts its texts in UTF-16 units; the host keeps UTF-8.
TEST(PageStoreSplice, MakesThePagesChangeInTheUtf8Copy) {
  struct Case {
    const char* name;
    std::string base;
    Splice change;
    std::optional<std::string> result;  // none: refused
  };
  const std::string e_acute = "\xC3\xA9";       // U+00E9: 2 bytes, 1 unit
  const std::string check = "\xE2\x9C\x93";     // U+2713: 3 bytes, 1 unit
  const std::string frog = "\xF0\x9F\x90\xB8";  // U+1F438: 4 bytes, 2 units
  // Each change lists, in order: where it starts and how many units it removes, the text it
  // inserts, and the text's length in units before and after. For "ascii", the text is 17 units,
  // "milk" starts at 10 and is 4 units, and 17 - 4 + 4 = 17.
  const std::vector<Case> cases = {
      {"ascii", R"([{"text":"milk"}])", {10, 4, "eggs", 17, 17}, R"([{"text":"eggs"}])"},
      {"insert at the end", "ab", {2, 0, "c", 2, 3}, "abc"},
      {"remove all", "abc", {0, 3, "", 3, 0}, ""},
      {"after two-byte and three-byte characters",
       "a" + e_acute + check + "b",
       {3, 1, "c", 4, 4},
       "a" + e_acute + check + "c"},
      {"around a pair", "x" + frog + "y", {3, 1, frog, 4, 5}, "x" + frog + frog},
      {"a pair replaced", "x" + frog + "y", {1, 2, "o", 4, 3}, "xoy"},
      {"inside a pair", "x" + frog + "y", {2, 1, "z", 4, 4}, std::nullopt},
      {"another base", "abc", {0, 1, "x", 4, 4}, std::nullopt},
      {"past the end", "abc", {2, 2, "", 3, 1}, std::nullopt},
      {"start past the end", "abc", {4, 0, "x", 3, 4}, std::nullopt},
      {"another length after", "abc", {0, 1, "xy", 3, 3}, std::nullopt},
  };
  // Traced refusals: x+frog+y is 4 units (1+2+1), and at 2 falls between the frog's two surrogate
  // units, so no UTF-8 offset matches. "another base" claims 4 units for a 3-unit text, "past the
  // end" removes units 2 to 4 of 3, and "another length after" says 3 although 3 - 1 + 2 = 4.
  for (const Case& c : cases) {
    auto text = apply_splice(c.base, c.change);
    if (c.result) {
      ASSERT_TRUE(text) << c.name << ": " << text.error();
      EXPECT_EQ(*text, *c.result) << c.name;
    } else {
      EXPECT_FALSE(text) << c.name;
    }
  }
  // 1 + 1 + 1 + 2: only the four-byte character needs a surrogate pair.
  EXPECT_EQ(utf16_length("a" + e_acute + check + frog), 5U);
}

// The commands as the page sends them, in the program's data folder.
class PageStoreCommandTest : public testing_support::HostTest {
 protected:
  void SetUp() override { build_and_start(); }
  // Where the host keeps a key's value inside the temporary data home.
  fs::path file(const std::string& key) const { return data_.app_folder() / "page-store" / key; }
  static std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    // Reads the whole file as raw bytes, so any wrapping or trailing newline would show.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TemporaryDataHome data_;
};

TEST_F(PageStoreCommandTest, AnswersOnceTheValueIsOnDisk) {
  using testing_support::ok;
  EXPECT_EQ(command("page_store_read"), ok(json::object()));
  ASSERT_EQ(command("page_store_set", {{"key", "workspaces"}, {"value", "[1]"}}), ok());
  // The reply came after the file already held exactly the value.
  EXPECT_EQ(text_of(file("workspaces")), "[1]");
  ASSERT_EQ(command("page_store_set", {{"key", "sharedSync"}, {"value", "{}"}}), ok());
  // A JSON null counts as a given value and removes the key, unlike a missing value.
  ASSERT_EQ(command("page_store_set", {{"key", "workspaces"}, {"value", nullptr}}), ok());
  EXPECT_FALSE(fs::exists(file("workspaces")));
  EXPECT_EQ(command("page_store_read"), ok({{"sharedSync", "{}"}}));
}

TEST_F(PageStoreCommandTest, KeepsThePagesVersionOfEachWrite) {
  using testing_support::err;
  using testing_support::ok;
  EXPECT_EQ(command("page_store_versions"), ok(json::object()));
  ASSERT_EQ(
      command("page_store_set", {{"key", "workspaces"}, {"value", "[\"milk\"]"}, {"version", 3}}),
      ok());
  // `["milk"]` is 8 units; removing 4 at 2 and inserting "eggs" keeps it at 8, and the splice's
  // version 4 replaces the set's 3.
  ASSERT_EQ(command("page_store_splice", {{"key", "workspaces"},
                                          {"at", 2},
                                          {"remove", 4},
                                          {"insert", "eggs"},
                                          {"base", 8},
                                          {"length", 8},
                                          {"version", 4}}),
            ok());
  EXPECT_EQ(command("page_store_versions"), ok({{"workspaces", 4}}));
  EXPECT_EQ(text_of(file("workspaces")), "[\"eggs\"]");
  // A negative version is refused while the arguments are parsed, and the stored version stays 4.
  EXPECT_EQ(
      command("page_store_set", {{"key", "workspaces"}, {"value", "[]"}, {"version", -1}}),
      err("invalid args `version` for command `page_store_set`: not a whole number from 0 up"));
  EXPECT_EQ(command("page_store_versions"), ok({{"workspaces", 4}}));
}

TEST_F(PageStoreCommandTest, ChangesTheKeptTextAndRefusesAChangeMadeToAnother) {
  using testing_support::err;
  using testing_support::ok;
  const auto splice = [](std::size_t at, std::size_t remove, std::string insert, std::size_t base,
                         std::size_t length) {
    return json{{"key", "workspaces"}, {"at", at},     {"remove", remove},
                {"insert", insert},    {"base", base}, {"length", length}};
  };
  // A splice needs an existing copy to change.
  EXPECT_EQ(command("page_store_splice", splice(0, 0, "x", 0, 1)),
            err("page_store: no copy of workspaces to change"));
  ASSERT_EQ(command("page_store_set", {{"key", "workspaces"}, {"value", "[\"milk\"]"}}), ok());
  ASSERT_EQ(command("page_store_splice", splice(2, 4, "eggs", 8, 8)), ok());
  // Position 7 holds the closing bracket of `["eggs"]`; inserting ",1" there gives 10 units.
  ASSERT_EQ(command("page_store_splice", splice(7, 0, ",1", 8, 10)), ok());
  EXPECT_EQ(text_of(file("workspaces")), "[\"eggs\",1]");
  // Made to a text of another length: the copy stays as it was.
  EXPECT_EQ(command("page_store_splice", splice(0, 1, "{", 8, 8)),
            err("page_store: the kept copy is not the text the change was made to"));
  // Here base 10 matches the kept text, but 20 lies past its 10 units, which gives the range error
  // instead.
  EXPECT_EQ(command("page_store_splice", splice(20, 0, "x", 10, 11)),
            err("page_store: the change lies outside the kept text"));
  // The error names the negative `at`, although the other fields are missing too.
  EXPECT_EQ(command("page_store_splice", {{"key", "workspaces"}, {"at", -1}}),
            err("invalid args `at` for command `page_store_splice`: not a whole number from 0 up"));
  // None of the refused splices touched the file.
  EXPECT_EQ(text_of(file("workspaces")), "[\"eggs\",1]");
  EXPECT_EQ(command("page_store_read"), ok({{"workspaces", "[\"eggs\",1]"}}));
}

TEST_F(PageStoreCommandTest, RefusesWhatIsNoKeyOrValue) {
  using testing_support::err;
  EXPECT_EQ(command("page_store_set", {{"value", "x"}}),
            err("command page_store_set missing required key key"));
  EXPECT_EQ(command("page_store_set", {{"key", "workspaces"}}),
            err("command page_store_set missing required key value"));
  // A number is neither text nor null.
  EXPECT_EQ(command("page_store_set", {{"key", "workspaces"}, {"value", 5}}),
            err("invalid args `value` for command `page_store_set`: not a text or null"));
  EXPECT_EQ(command("page_store_set", {{"key", "../auth"}, {"value", "x"}}),
            err("page_store: a key is 1 to 64 letters, not \"../auth\""));
  // None of the refused sets wrote a file.
  EXPECT_FALSE(fs::exists(file("workspaces")));
}

}  // namespace
}  // namespace tasklark::host
