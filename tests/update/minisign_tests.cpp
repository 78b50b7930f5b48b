/*
 * Checks verify_signature against signatures made by real minisign key pairs, once for each of the
 * two signing algorithms. A genuine signature must pass. Each of these must fail with its own
 * error constant: a second key, a flipped or appended package byte, an edited trusted comment, a
 * flipped global-signature byte, or a renamed algorithm. A second table rewrites the signature or
 * key text into malformed shapes and expects kInvalidEncoding every time. Signature and key travel
 * as base64 of the whole file, so with_line decodes, edits one line and encodes again.
 */
#include "tasklark/update/minisign.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support.hpp"

namespace tasklark::update {
namespace {

using testing_support::base64;
using testing_support::MinisignKey;
using testing_support::unbase64;
using Algorithm = MinisignKey::Algorithm;

// Every signature in these tests covers exactly these bytes; the tests break the match by changing
// a copy or appending to it.
const std::string kPackage =
    "\x7F"
    "ELF the new program\n";

// One line of a signature file (0 comment, 1 signature, 2 trusted comment, 3 global signature)
// changed, and the file encoded again.
std::string with_line(const std::string& signature, int index,
                      const std::function<std::string(std::string)>& change) {
  // The argument is base64 of the whole signature file, so it is decoded first to get at the
  // newline-separated lines.
  std::string file = unbase64(signature);
  std::vector<std::string> lines;
  // A final newline yields no empty last line, because start then equals size. A last line without
  // a newline is still taken, because find returns npos and substr takes the rest. For "a\nb\n",
  // the loop gives "a", then "b", then stops at start 4.
  for (std::size_t start = 0; start < file.size();) {
    const auto end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end == std::string::npos ? file.size() : end + 1;
  }
  // at throws if the file has fewer lines than index, so a case asking for an absent line fails
  // instead of writing out of range.
  lines.at(index) = change(lines.at(index));
  std::string out;
  // Every line, the last included, gets its newline back, so the edited file keeps the
  // one-line-per-entry shape.
  for (const auto& line : lines) out += line + "\n";
  return base64(out);
}

// Runs each test once per Algorithm. The two key pairs are made once for the whole suite and
// shared by all tests and both parameters.
class Minisign : public testing::TestWithParam<Algorithm> {
 protected:
  static void SetUpTestSuite() {
    key_ = new MinisignKey;
    other_ = new MinisignKey;
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_;
  }
  // A key that failed to generate would make every later check meaningless, so each test stops
  // here with the reason instead.
  void SetUp() override { ASSERT_TRUE(key_->ok() && other_->ok()) << "minisign -G failed"; }
  // Made fresh on each call by key_, with the algorithm under test.
  std::string signature() const { return key_->sign(kPackage, GetParam()); }

  static MinisignKey* key_;
  static MinisignKey* other_;
};
MinisignKey* Minisign::key_ = nullptr;
MinisignKey* Minisign::other_ = nullptr;

TEST_P(Minisign, AcceptsWhatTheKeySigned) {
  const auto checked = verify_signature(kPackage, signature(), key_->public_key());
  EXPECT_TRUE(checked.ok()) << checked.error();
}

TEST_P(Minisign, RefusesAnotherKey) {
  // other_ is an unrelated key pair; the failure must be reported as a different key, not as a bad
  // signature.
  EXPECT_EQ(verify_signature(kPackage, signature(), other_->public_key()).error(), kDifferentKey);
}

TEST_P(Minisign, RefusesAChangedByte) {
  std::string changed = kPackage;
  // Byte 5 is the 't' of "the"; flipping its lowest bit makes it 'u', one bit of change.
  changed[5] ^= 0x01;
  EXPECT_EQ(verify_signature(changed, signature(), key_->public_key()).error(),
            kVerificationFailed);
  // The same bytes with one more at the end must also fail, so the signature is bound to the
  // package's length, not just a prefix.
  EXPECT_EQ(verify_signature(kPackage + "x", signature(), key_->public_key()).error(),
            kVerificationFailed);
}

TEST_P(Minisign, RefusesAChangedTrustedComment) {
  // Index 2 is the trusted comment; appending to it must break the check, since the global
  // signature covers it.
  const std::string forged =
      with_line(signature(), 2, [](std::string line) { return line + " file:other"; });
  EXPECT_EQ(verify_signature(kPackage, forged, key_->public_key()).error(), kVerificationFailed);
}

TEST_P(Minisign, RefusesAChangedGlobalSignature) {
  const std::string forged = with_line(signature(), 3, [](std::string line) {
    // The global signature line is itself base64. One bit of its first decoded byte is flipped and
    // the line re-encoded, so it still decodes and only verification can catch it.
    std::string raw = unbase64(line);
    raw[0] ^= 0x01;
    return base64(raw);
  });
  EXPECT_EQ(verify_signature(kPackage, forged, key_->public_key()).error(), kVerificationFailed);
}

TEST_P(Minisign, RefusesAnUnknownAlgorithm) {
  const std::string forged = with_line(signature(), 1, [](std::string line) {
    std::string raw = unbase64(line);
    // The first two decoded bytes of the signature line carry the algorithm. Replacing them with
    // "Xy" must be reported as unsupported, not as a failed check.
    raw.replace(0, 2, "Xy");
    return base64(raw);
  });
  EXPECT_EQ(verify_signature(kPackage, forged, key_->public_key()).error(), kUnsupportedAlgorithm);
}

INSTANTIATE_TEST_SUITE_P(BothAlgorithms, Minisign,
                         testing::Values(Algorithm::Hashed, Algorithm::Legacy),
                         [](const auto& info) {
                           return info.param == Algorithm::Hashed ? "ED_prehashed" : "Ed_legacy";
                         });

// Each case derives a broken signature text, a broken key text, or both, from a valid pair; the
// other function is `same`, which passes its text through unchanged.
struct Malformed {
  const char* name;
  std::function<std::string(const std::string& signature)> signature;
  std::function<std::string(const std::string& key)> key;
};
void PrintTo(const Malformed& c, std::ostream* out) { *out << c.name; }

class MalformedMinisign : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedMinisign, IsAnEncodingError) {
  MinisignKey key;
  ASSERT_TRUE(key.ok());
  const std::string signature = key.sign(kPackage);
  const auto& c = GetParam();
  EXPECT_EQ(verify_signature(kPackage, c.signature(signature), c.key(key.public_key())).error(),
            kInvalidEncoding);
}

// The identity rewrite, for the side a case leaves intact.
const auto same = [](const std::string& text) { return text; };

// Both whole texts and single lines are broken: characters outside base64, a cut signature line, a
// file with no trusted comment, a truncated signature or key file, and an empty signature. Every
// case must come out as kInvalidEncoding, not as a verification failure.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedMinisign,
    testing::Values(
        Malformed{"signature_not_base64", [](auto) { return std::string("not*base64!"); }, same},
        Malformed{"key_not_base64", same, [](auto) { return std::string("%%%%"); }},
        Malformed{"signature_line_not_base64",
                  [](const std::string& s) { return with_line(s, 1, [](auto) { return "R@@@"; }); },
                  same},
        Malformed{"signature_line_short",
                  [](const std::string& s) {
                    // 40 characters is a multiple of 4, so the cut line still decodes cleanly and
                    // fails only for being too short.
                    return with_line(s, 1, [](std::string l) { return l.substr(0, 40); });
                  },
                  same},
        Malformed{"no_trusted_comment",
                  [](const std::string& s) {
                    // The trusted-comment line becomes a plain comment line, so the file no longer
                    // has a trusted comment.
                    return with_line(s, 2, [](std::string l) { return "comment: " + l; });
                  },
                  same},
        Malformed{"signature_of_two_lines",
                  [](const std::string& s) {
                    const std::string file = unbase64(s);
                    // Keeps everything up to and including the second newline: only the comment
                    // line and the signature line remain.
                    return base64(file.substr(0, file.find('\n', file.find('\n') + 1) + 1));
                  },
                  same},
        Malformed{"key_of_one_line", same,
                  [](const std::string& k) {
                    const std::string file = unbase64(k);
                    // Keeps only the key file's first line, up to and including its newline,
                    // dropping the line that holds the key.
                    return base64(file.substr(0, file.find('\n') + 1));
                  }},
        Malformed{"empty", [](auto) { return std::string(); }, same}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tasklark::update
