// The stored web content.

#include "tasklark/shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "tasklark/shell/bridge.hpp"

namespace tasklark::shell {

// Maps an own-origin URI to an asset path. Everything up to and including the host is cut, query
// and fragment are dropped, and an empty path or "/" becomes "/index.html". For a URI ending
// "/app.js?v=2#top" the result is "/app.js"; other origins give none, and the path is not
// percent-decoded.
std::optional<std::string> asset_path(std::string_view uri) {
  if (!is_own_origin(uri)) return std::nullopt;
  std::string_view rest = uri.substr(uri.find("://") + 3);
  // A query or fragment right after the host, as in "host?x", leaves no path, so the index is
  // served.
  const auto slash = rest.find_first_of("/?#");
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string("/index.html");
  return std::string(path);
}

const Asset* find_asset(const AssetTable& table, std::string_view path) {
  // A linear search for an exact, case-sensitive path match; nullptr when there is none.
  auto it =
      std::find_if(table.begin(), table.end(), [&](const Asset& a) { return a.path == path; });
  return it == table.end() ? nullptr : &*it;
}

// The type comes from the last dot of the final path segment, compared in lowercase:
// "/img/Logo.PNG" gives image/png. A dot only in a directory name, or an unknown extension, gives
// application/octet-stream.
std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    for (const auto& [ext, type] : kTypes)
      if (ext == extension) return type;
  }
  return "application/octet-stream";
}

// Decompresses the whole input in 64 KiB output steps, appending each step's output. It succeeds
// only when the stream ends exactly at the end of the input.
Result<std::string> unpack_brotli(std::span<const std::uint8_t> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return Error{"out of memory"};
  std::string out;
  std::size_t available_in = packed.size();
  const std::uint8_t* next_in = packed.data();
  std::array<std::uint8_t, 65536> buffer;
  BrotliDecoderResult result;
  do {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  const bool done = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  // The reason is read before the state is destroyed, because the error code lives in it.
  std::string reason = done ? "" : BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state));
  BrotliDecoderDestroyInstance(state);
  if (!done) {
    // Tells apart input that ends early, extra bytes after a complete stream, and any other
    // decoder error.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Error{"truncated Brotli data"};
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return Error{"trailing bytes after Brotli data"};
    return Error{"corrupt Brotli data: " + reason};
  }
  return out;
}

}  // namespace tasklark::shell
