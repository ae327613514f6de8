// Decides whether a request is inspected: only one that brings a token signed by the daemon is. Request
// thread only.
#pragma once

#include "ycommon/yaccess_token.h"

class LumoAccessManager {
 public:
  // Whether the request is admitted. Only the first token found counts: URL, then header, then cookie.
  bool rinit();

  // For a token that came in the URL, so that the pages that follow are inspected too.
  void set_cookie() const;

  const YAccessToken& token() const { return token_; }

 private:
  YAccessToken token_;
  bool from_query_ = false;
};
