// The enumerations of the rule document and their texts. Constants only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ycommon/yutils.h"

namespace Monitor {

// The daemon itself judges the rules of the last two.
enum class EventType : uint8_t {
  SlowFunctionExec,
  FunctionError,
  SlowRequest,
  HighMemoryUsage,
  PhpError,
  Custom,
  JqExecDelay,
  JqExecFailure,
};

// From the least severe.
enum class EventSeverity : uint8_t { Notice, Warning, Critical };
enum class EventActionType : uint8_t { Url, Email, CodeTrace };
enum class EventActionContentType : uint8_t { Json, Form };

// The texts of an enumeration, in the order of its values.
template <typename E, size_t kCount>
struct Names {
  std::string_view operator[](E value) const { return texts[static_cast<size_t>(value)]; }

  // In any letter case.
  std::optional<E> parse(std::string_view text) const {
    for (size_t i = 0; i < kCount; ++i) {
      if (YUtils::equals_ignore_case(texts[i], text)) return static_cast<E>(i);
    }
    return std::nullopt;
  }

  std::array<std::string_view, kCount> texts;
};

inline constexpr Names<EventType, 8> kEventTypes = {
    {"function-slow-exec", "function-error", "request-slow-exec", "request-high-mem-usage", "php-error",
     "custom", "jq-exec-delay", "jq-exec-failure"}};
inline constexpr Names<EventSeverity, 3> kSeverities = {{"notice", "warning", "critical"}};
inline constexpr Names<EventActionType, 3> kActionTypes = {{"url", "email", "codetrace"}};
inline constexpr Names<EventActionContentType, 2> kContentTypes = {{"json", "x-www-form-urlencoded"}};

}  // namespace Monitor
