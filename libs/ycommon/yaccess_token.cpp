/*
 * Makes and checks signed tokens, each the base64 of 13 signed bytes and a 64-byte Ed25519
 * signature. The signer derives its key pair from a 32-byte seed, and `mint` fills the fields,
 * signs them and encodes the result. The YAccessToken constructor goes the other way, and keeps
 * the text and flags only once every check has passed. Both sides share one field table, so moving
 * a field invalidates the tokens already handed out.
 */
#include "ycommon/yaccess_token.h"

#include <fmt/format.h>
#include <sodium.h>

#include <span>

#include "ycommon/yexception.h"

namespace {

template <size_t kSize>
using Bytes = std::array<unsigned char, kSize>;

// A big-endian number within the signed part.
struct Field {
  size_t offset;
  size_t size;
};

// The fields lie end to end, at byte 0, bytes 1 to 4 and bytes 5 to 12, and so fill kSignedSize
// exactly. The signature covers nothing beyond that size.
constexpr Field kVersionField{0, 1};
constexpr Field kFlagsField{1, 4};
constexpr Field kExpiryField{5, 8};
constexpr size_t kSignedSize = 13;
constexpr uint64_t kVersion = 1;
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

using Token = Bytes<kSignedSize + crypto_sign_BYTES>;
using Seed = Bytes<crypto_sign_SEEDBYTES>;

uint64_t read(const Token& token, Field field) {
  uint64_t value = 0;
  for (size_t i = 0; i < field.size; ++i) value = value << 8 | token[field.offset + i];
  return value;
}

void write(Token& token, Field field, uint64_t value) {
  // Works from the last byte back, so flags of 0x10000 become 00 01 00 00.
  for (size_t i = field.size; i-- > 0; value >>= 8) token[field.offset + i] = value & 0xff;
}

std::string encode(std::span<const unsigned char> bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kBase64);
  text.pop_back();  // libsodium's terminator
  return text;
}

// Accepts only the one spelling that `encode` gives: some versions of libsodium read bytes above 127 as
// digits.
bool decode(std::string_view text, std::span<unsigned char> bytes) {
  // The encoded length counts a terminator: 32 bytes give 44, so their text must have 43
  // characters.
  return text.size() + 1 == sodium_base64_encoded_len(bytes.size(), kBase64) &&
         sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, nullptr, nullptr,
                           kBase64) == 0 &&
         encode(bytes) == text;
}

}  // namespace

YAccessToken::YAccessToken(std::string_view text, std::string_view public_key, YTime::Timestamp now) {
  Token token{};
  Bytes<crypto_sign_PUBLICKEYBYTES> key{};
  if (!decode(text, token) || !decode(public_key, key) || read(token, kVersionField) != kVersion) return;
  // The token is dead from the very second it names: an expiry of 1000 passes at 999 and fails at
  // 1000.
  if (read(token, kExpiryField) <= static_cast<uint64_t>(YTime::split(now).seconds)) return;
  if (crypto_sign_verify_detached(&token[kSignedSize], token.data(), kSignedSize, key.data()) != 0) return;
  // valid() looks only at text_, so it must stay empty until the signature has been verified.
  text_ = text;
  flags_ = read(token, kFlagsField);
}

std::string YAccessToken::key_fault(std::string_view public_key) {
  Bytes<crypto_sign_PUBLICKEYBYTES> key{};
  const size_t length = sodium_base64_encoded_len(key.size(), kBase64) - 1;
  if (public_key.size() != length) {
    return fmt::format("it has {} characters, and a key {}", public_key.size(), length);
  }
  if (!decode(public_key, key)) return "it is not in URL-safe base64 without padding";
  if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return "it is no point of Ed25519's curve";
  return {};
}

std::string YAccessTokenSigner::generate_private_key() {
  if (sodium_init() < 0) throw YException("cannot initialise libsodium");
  Seed seed{};
  randombytes_buf(seed.data(), seed.size());
  return encode(seed);
}

std::optional<YAccessTokenSigner> YAccessTokenSigner::from_private_key(std::string_view text) {
  Seed seed{};
  if (!decode(text, seed)) return std::nullopt;
  YAccessTokenSigner signer;
  // The header spells the sizes as 32 and 64. Were libsodium's larger, the call below would write
  // past the arrays.
  static_assert(sizeof public_key_ == crypto_sign_PUBLICKEYBYTES);
  static_assert(sizeof secret_key_ == crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(signer.public_key_.data(), signer.secret_key_.data(), seed.data());
  return signer;
}

std::string YAccessTokenSigner::public_key() const {
  return encode(public_key_);
}

std::string YAccessTokenSigner::mint(uint32_t flags, std::chrono::seconds expiry) const {
  Token token{};
  write(token, kVersionField, kVersion);
  write(token, kFlagsField, flags);
  write(token, kExpiryField, expiry.count());
  // Must follow the three writes, since it signs the bytes as they stand.
  crypto_sign_detached(&token[kSignedSize], nullptr, token.data(), kSignedSize, secret_key_.data());
  return encode(token);
}
