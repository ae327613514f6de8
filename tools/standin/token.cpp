/*
 * Keeps a signing key as text in a file and mints tokens from it that last a day. load_key makes
 * the file if need be and then reads it back, so a new key takes the same path as an old one.
 */
#include "standin/token.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ycommon/yexception.h"
#include "ycommon/yfile.h"
#include "ycommon/yutils.h"

namespace standin {
namespace {

constexpr std::chrono::days kLifetime{1};

void create_key(const std::string& path) {
  YFile file;
  // O_EXCL fails if another process has made the file since the check in load_key, so an existing
  // key is not overwritten.
  if (!file.open(path, O_CREAT | O_EXCL) ||
      !file.write(0, YAccessTokenSigner::generate_private_key() + '\n')) {
    throw YException(fmt::format("cannot create {}: {}", path, YUtils::strerror(errno)));
  }
}

}  // namespace

YAccessTokenSigner load_key(const std::string& path) {
  if (!std::filesystem::exists(path)) create_key(path);
  std::string text;
  // Reads one word, which leaves out the newline that create_key adds.
  std::ifstream(path) >> text;
  const std::optional<YAccessTokenSigner> signer = YAccessTokenSigner::from_private_key(text);
  if (!signer) throw YException(fmt::format("cannot read a key from {}", path));
  return *signer;
}

int print_token(const Options& options) {
  const auto expiry = std::chrono::floor<std::chrono::seconds>(YTime::now()) + kLifetime;
  fmt::print("{}\n", load_key(options.key).mint(0, expiry));
  return 0;
}

}  // namespace standin
