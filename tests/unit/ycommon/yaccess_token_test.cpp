/*
 * Checks that a signed token is accepted only before its expiry, under the signer's public key and
 * in the exact text that was minted. Signers get fresh keys, and the time is passed in as a plain
 * duration, so nothing here waits for a real clock. Malformed keys are checked separately, by the
 * reason given for each.
 */
#include "ycommon/yaccess_token.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Each call generates another private key, so a second call serves as a source of foreign keys.
YAccessTokenSigner new_signer() {
  return YAccessTokenSigner::from_private_key(YAccessTokenSigner::generate_private_key()).value();
}

TEST(AccessToken, HoldsUntilItsExpiryAndOnlyUnderItsOwnKey) {
  const YAccessTokenSigner signer = new_signer();
  const std::string text = signer.mint(0x80010203, 1000s);
  const YAccessToken token(text, signer.public_key(), 999s);
  EXPECT_TRUE(token.valid());
  EXPECT_EQ(token.flags(), 0x80010203);
  EXPECT_EQ(token.text(), text);

  // The expiry is exclusive: a token minted for 1000s holds at 999s and no longer at 1000s.
  EXPECT_FALSE(YAccessToken(text, signer.public_key(), 1000s).valid());
  EXPECT_FALSE(YAccessToken(text, new_signer().public_key(), 999s).valid());
  EXPECT_FALSE(YAccessToken(text, "", 999s).valid());
}

TEST(AccessToken, SaysWhyAKeyCannotBeOne) {
  EXPECT_EQ(YAccessToken::key_fault(new_signer().public_key()), "");
  // A key is 32 bytes, or 256 bits, while 43 base64 digits carry 258. The last digit therefore has
  // two spare bits that must be zero: 'A' leaves them so, and 'B' sets one.
  const struct {
    std::string key;
    std::string fault;
  } cases[] = {
      {"", "it has 0 characters, and a key 43"},
      {"AAAA", "it has 4 characters, and a key 43"},
      {std::string(100000, 'A'), "it has 100000 characters, and a key 43"},
      {"!!!notbase64" + std::string(31, 'A'), "it is not in URL-safe base64 without padding"},
      {std::string(42, 'A') + "B",
       "it is not in URL-safe base64 without padding"},  // bits beyond the 32 bytes
      {std::string(43, 'A'), "it is no point of Ed25519's curve"},
  };
  for (const auto& c : cases) EXPECT_EQ(YAccessToken::key_fault(c.key), c.fault) << c.key.substr(0, 50);
}

// The text goes into a response header as it came.
TEST(AccessToken, HasOnlyOneSpelling) {
  const YAccessTokenSigner signer = new_signer();
  // These flags put a '_' into the text, the digit that lax decoders take other bytes for.
  const std::string text = signer.mint(UINT32_MAX, 1000s);
  const auto accepted = [&](const std::string& other) {
    // The time is zero, so expiry can never be the reason for a refusal.
    return YAccessToken(other, signer.public_key(), 0s).valid();
  };
  ASSERT_TRUE(accepted(text));

  for (int byte = 0; byte < 256; ++byte) {
    for (const size_t position : {size_t{0}, text.find('_'), size_t{12}, size_t{50}, text.size() - 1}) {
      std::string changed = text;
      // Should the text hold no '_', find() gives npos and at() throws, so that position cannot be
      // skipped unnoticed.
      changed.at(position) = static_cast<char>(byte);
      EXPECT_EQ(accepted(changed), changed == text) << position << ' ' << byte;
    }
    EXPECT_FALSE(accepted(text + static_cast<char>(byte))) << byte;
  }
  // Every proper prefix is tried, from the empty text to the one that lacks just the last
  // character.
  for (size_t size = 0; size < text.size(); ++size) EXPECT_FALSE(accepted(text.substr(0, size))) << size;
  EXPECT_FALSE(accepted(text + std::string(8 << 20, 'A')));
}

}  // namespace
