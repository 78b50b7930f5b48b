// The build helper that turns the page build into the stored web content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// status is the exit code, or -1 when the script did not exit normally; output is what it wrote to
// stderr.
struct Outcome {
  int status;
  std::string output;  // stderr
};

class EmbedAssets : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test's name, so tests running in parallel never
  // share a tree. Any leftover tree from an earlier run is removed first.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("embed-assets-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "dist" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / "dist" / path).parent_path());
    std::ofstream(root_ / "dist" / path, std::ios::binary) << text;
  }
  // The smallest accepted build: an index.html that loads one script and one stylesheet under
  // assets/, and those two files.
  void write_page_build() {
    write("index.html",
          "<script src=\"/assets/index-a1.js\"></script><link href=\"/assets/index-b2.css\">");
    write("assets/index-a1.js", "console.log('tasklark');");
    write("assets/index-b2.css", "body{margin:0}");
  }
  // Runs the script under node with the dist folder and the output path. stderr is sent to a file
  // and read back. WIFEXITED and WEXITSTATUS turn the raw system() status into an exit code.
  Outcome embed() {
    const std::string command = std::string(TASKLARK_NODE) + " " + TASKLARK_EMBED_SCRIPT + " " +
                                (root_ / "dist").string() + " " + output().string() + " 2>" +
                                (root_ / "stderr").string();
    const int raw = std::system(command.c_str());
    std::ifstream err(root_ / "stderr");
    std::stringstream text;
    text << err.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
  }
  void remove(const std::string& path) { fs::remove(root_ / "dist" / path); }
  std::string source() const {
    std::ifstream in(output());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path output() const { return root_ / "out" / "asset_table.cpp"; }

 private:
  fs::path root_;
};

// Entries are in the order stylesheet, page, script, which the find() positions compare. The
// script's hash appears as a quoted CSP source. No ".tmp" file may be left beside the output.
TEST_F(EmbedAssets, WritesTheTableInItsOrderWithTheScriptHash) {
  write_page_build();
  const Outcome result = embed();
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string source = this->source();
  const auto css = source.find("{\"/assets/index-b2.css\"");
  const auto page = source.find("{\"/index.html\"");
  const auto js = source.find("{\"/assets/index-a1.js\"");
  ASSERT_NE(css, std::string::npos);
  EXPECT_LT(css, page);
  EXPECT_LT(page, js);
  // SHA-256 of the unpacked script, as a CSP source.
  EXPECT_THAT(source,
              ::testing::HasSubstr("\"'sha256-Wbb+cUp8lXFQ3sbHodpP6W9Kn7UFYOSSeOVTxh24svA='\""));
  EXPECT_FALSE(fs::exists(output().string() + ".tmp"));
}

// The entry script imports two files. The hub chunk is stored after the entry script, while the
// file named standIn is left out although imported. That leaves 4 assets: stylesheet, page, entry
// script and hub.
TEST_F(EmbedAssets, StoresTheChunksAfterTheEntryScriptAndLeavesTheStandInShellOut) {
  write_page_build();
  write("assets/index-a1.js", "import('./hub-d4.js');import('./standIn-e5.js')");
  write("assets/hub-d4.js", "export const hub = 1;");
  write("assets/standIn-e5.js", "export const fake = 1;");
  const Outcome result = embed();
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string source = this->source();
  const auto js = source.find("{\"/assets/index-a1.js\"");
  const auto chunk = source.find("{\"/assets/hub-d4.js\"");
  ASSERT_NE(js, std::string::npos);
  EXPECT_LT(js, chunk);
  EXPECT_NE(chunk, std::string::npos);
  EXPECT_THAT(source, ::testing::Not(::testing::HasSubstr("standIn")));
  EXPECT_THAT(source, ::testing::HasSubstr("std::array<shell::Asset, 4>"));
}

// One build of the wrong shape: the files to change on top of write_page_build(), and the text
// stderr must contain.
struct Broken {
  std::string name;
  std::map<std::string, std::string> change;  // path -> contents; "" removes the file
  std::string reason;
};

void PrintTo(const Broken& b, std::ostream* out) { *out << b.name; }

class EmbedAssetsRefuses : public EmbedAssets, public ::testing::WithParamInterface<Broken> {};

// An empty content removes the file; any other content overwrites or adds it. The script must exit
// with 1, name the reason and leave no output file behind.
TEST_P(EmbedAssetsRefuses, APageBuildOfAnotherShape) {
  write_page_build();
  for (const auto& [path, contents] : GetParam().change) {
    if (contents.empty()) {
      remove(path);
    } else {
      write(path, contents);
    }
  }
  const Outcome result = embed();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.output, ::testing::HasSubstr(GetParam().reason));
  EXPECT_FALSE(fs::exists(output())) << "nothing half-made is left for the build";
}

// A missing page, a second or missing script, an import the build lacks, a missing stylesheet and
// an extra file are each refused with their own text.
INSTANTIATE_TEST_SUITE_P(
    Shapes, EmbedAssetsRefuses,
    ::testing::Values(
        Broken{"NoPage", {{"index.html", ""}}, "index.html is missing"},
        Broken{"TwoEntries",
               {{"index.html",
                 "<script src=\"/assets/index-a1.js\"></script><script "
                 "src=\"/assets/index-c3.js\"></script><link href=\"/assets/index-b2.css\">"},
                {"assets/index-c3.js", "1"}},
               "expected index.html to load one script under assets/, found 2"},
        Broken{"ChunkMissing",
               {{"assets/index-a1.js", "import('./hub-d4.js')"}},
               "/assets/index-a1.js refers to assets/hub-d4.js, which the build lacks"},
        Broken{"NoStylesheet", {{"assets/index-b2.css", ""}}, "expected one stylesheet"},
        Broken{
            "ExtraFile", {{"favicon.ico", "x"}}, "unexpected files in the page build: favicon.ico"},
        Broken{"PageWithoutScript",
               {{"index.html", "<link href=\"/assets/index-b2.css\">"}},
               "expected index.html to load one script under assets/, found 0"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
