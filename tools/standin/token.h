// The inspector's key file, and the command that mints a token with it.
#pragma once

#include <string>

#include "standin/options.h"
#include "ycommon/yaccess_token.h"

namespace standin {

// Makes the file, for its owner's eyes only, when it is missing. Throws when it holds no key.
YAccessTokenSigner load_key(const std::string& path);

int print_token(const Options& options);

}  // namespace standin
