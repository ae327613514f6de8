// PHP's super globals, and the cookies that the response changes. All but $_REQUEST are as the request
// brought them, whatever the script has written to them since. Reading one that the script has not named
// creates nothing that the script can see. Request thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/php/tessary_convert.h"
#include "core/php/yval.h"

namespace Tessary {

class ResponseHeaders;

class SuperGlobals {
 public:
  enum Bit : uint8_t {
    kServer = 0x01,
    kGet = 0x02,
    kPost = 0x04,
    kRequest = 0x08,
    kCookie = 0x10,
    kEnv = 0x20,
    kFiles = 0x40,
    kAll = 0x7f,
  };

  // By name, as "_GET". These need no collector; what is missing is an empty view or an undefined value.
  static YentArray find(std::string_view name);
  static YVal find(std::string_view name, std::string_view key) { return find(name).at(key); }
  // What find() built for us alone, once nothing reads it any more: at the request's end.
  static void release_private_copies();

  // From initials in either case, as "SRC"; other characters are ignored.
  static uint8_t parse_selection(std::string_view letters);

  // Once, however often it is called.
  void follow_cookies(ResponseHeaders& headers);

  void to_protobuf(pb::YentArray& message);
  void changes_to_protobuf(pb::YentArray& message) const;

  // What goes into the request details; features add their bits.
  uint8_t selection = 0;

 private:
  using Cookies = std::map<std::string, std::string, std::less<>>;

  void update_cookie(std::string_view header);

  bool following_ = false;
  Cookies request_cookies_;
  Cookies cookie_changes_;
};

}  // namespace Tessary
