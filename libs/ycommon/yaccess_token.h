// The inspector's access token, and the key that signs it; docs/plugins.md gives the format. Plain values,
// for any thread. A token's text is a credential: never log it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ycommon/ytime.h"

class YAccessToken {
 public:
  // Where the daemon's configuration carries the public key.
  static constexpr std::string_view kConfigNamespace = "lumo";
  static constexpr std::string_view kConfigKey = "token_public_key";

  // The token is meant for another service, and does not open the inspector.
  static constexpr uint32_t kNotForInspector = 1U << 16;

  YAccessToken() = default;

  // Valid only when `text` is exactly what the holder of the private key wrote, and has not expired.
  YAccessToken(std::string_view text, std::string_view public_key, YTime::Timestamp now = YTime::now());

  // Why `public_key` cannot be the key that signs tokens; empty when it can.
  static std::string key_fault(std::string_view public_key);

  bool valid() const { return !text_.empty(); }
  uint32_t flags() const { return flags_; }
  // Empty unless valid; safe in a URL and in a header.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  uint32_t flags_ = 0;
};

// The private key, which only the daemon holds.
class YAccessTokenSigner {
 public:
  // Throws when the system gives no random numbers.
  static std::string generate_private_key();

  // Nothing when the text is not a key.
  static std::optional<YAccessTokenSigner> from_private_key(std::string_view text);

  std::string public_key() const;

  // `expiry` counts from the Unix epoch.
  std::string mint(uint32_t flags, std::chrono::seconds expiry) const;

 private:
  YAccessTokenSigner() = default;

  std::array<unsigned char, 32> public_key_{};
  std::array<unsigned char, 64> secret_key_{};
};
