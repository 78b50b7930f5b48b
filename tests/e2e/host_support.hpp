#pragma once
// What the end-to-end test hosts share: packing their page as stored web content, and building and
// running the application with the program's exit statuses.

#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tasklark/shell/shell.hpp>
#include <utility>
#include <vector>

namespace tasklark::e2e {

inline std::vector<std::uint8_t> pack(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

inline int build_and_run(shell::Builder& builder, shell::Context context) {
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  auto ran = (*app)->run();
  if (!ran) {
    std::fprintf(stderr, "%s\n", ran.error().c_str());
    return 101;
  }
  return *ran;
}

}  // namespace tasklark::e2e
