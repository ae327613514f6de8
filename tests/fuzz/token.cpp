// The input is what a visitor offers as an inspector token, or the daemon as its key. No text but the one
// that was signed is valid.

#include "fuzz.h"
#include "ycommon/yaccess_token.h"

void fuzz(std::string_view input) {
  static const auto signer = YAccessTokenSigner::from_private_key(std::string(43, 'A')).value();
  static const std::string key = signer.public_key();
  static const std::string genuine = signer.mint(0, std::chrono::seconds(2));
  const std::chrono::seconds now(1);

  FUZZ_CHECK(YAccessToken(input, key, now).valid() == (input == genuine));
  FUZZ_CHECK(YAccessToken(genuine, input, now).valid() == (input == key));
}
