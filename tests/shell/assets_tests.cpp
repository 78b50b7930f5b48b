/*
 * Checks the helpers for embedded assets: Brotli unpacking, turning a request address into an
 * asset path, lookup in an AssetTable, and the content type chosen by file extension. pack
 * compresses test text with Brotli's one-shot encoder, so the stored assets have the form
 * unpack_brotli expects.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <tasklark/shell/assets.hpp>
#include <vector>

namespace ts = tasklark::shell;

namespace {

std::vector<std::uint8_t> pack(const std::string& text) {
  // The buffer gets the encoder's worst-case size plus slack; size goes in as the capacity and
  // comes out as the length written.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &size, out.data()));
  out.resize(size);
  return out;
}

TEST(Assets, UnpackRoundTripAndBrokenData) {
  // 300,000 bytes with every seventh one changed, so the round trip covers a large output.
  std::string big(300000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  const auto packed = pack(big);
  auto unpacked = ts::unpack_brotli(packed);
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(*unpacked, big);

  // Half the stream fails, and so does a whole stream with one extra byte, so unpacking needs the
  // stream to end exactly at the data's end.
  auto truncated = ts::unpack_brotli(std::span(packed).first(packed.size() / 2));
  EXPECT_FALSE(truncated);
  auto trailing = packed;
  trailing.push_back(0);
  EXPECT_FALSE(ts::unpack_brotli(trailing));
}

TEST(Assets, LookupByRequestAddress) {
  const auto page = pack("<html></html>");
  const ts::AssetTable table{{"/index.html", page}, {"/assets/index-a.js", page}};
  // The root and the bare host both map to /index.html, the query and fragment are dropped, and
  // any other scheme gives no path.
  EXPECT_EQ(ts::asset_path("tasklark://localhost/"), "/index.html");
  EXPECT_EQ(ts::asset_path("tasklark://localhost"), "/index.html");
  EXPECT_EQ(ts::asset_path("tasklark://localhost/index.html?label=themes#x"), "/index.html");
  EXPECT_FALSE(ts::asset_path("https://localhost/index.html"));
  EXPECT_NE(ts::find_asset(table, "/assets/index-a.js"), nullptr);
  EXPECT_EQ(ts::find_asset(table, "/favicon.ico"), nullptr);
}

TEST(Assets, ContentTypeByExtension) {
  EXPECT_EQ(ts::content_type("/index.html"), "text/html");
  EXPECT_EQ(ts::content_type("/assets/index-Czb187zU.css"), "text/css");
  EXPECT_EQ(ts::content_type("/assets/index-XbtfWRSp.js"), "text/javascript");
  // The extension matches without regard to case, and a dot in a folder name does not count as an
  // extension.
  EXPECT_EQ(ts::content_type("/a.SVG"), "image/svg+xml");
  EXPECT_EQ(ts::content_type("/folder.d/noext"), "application/octet-stream");
}

}  // namespace
