// A trace as it is written: records, called checkpoints, in the format of docs/trace-format.md. It only ever
// holds whole records, and takes no more after one that did not fit, except for the last. One thread at a
// time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "codetrace/code_trace_additional_data.h"
#include "codetrace/code_trace_clock.h"
#include "codetrace/membuf.h"

namespace CT {

enum class CheckpointType : uint8_t {
  Startup,
  Shutdown,
  FunctionCall,
  MethodCall,
  FunctionReturn,
  FunctionException,
  IncludeCall,
  IncludeReturn,
  IncludeException,
  SapiWriteStart,
  SapiWriteEnd,
  SapiFlush,
  SapiHeader,
  SapiSendHeaders,
  ScriptExit,
  ScriptError,
  Crash,
  UserEvent,
};

// One record in the making. The optional fields come first, in the order of their methods.
class Checkpoint : public MemBuf::Transaction {
 public:
  [[gnu::always_inline]] void store_time() {
    header_ |= kHasTime;
    store(clock_.ticks(), uint32_t{0});
  }

  [[gnu::always_inline]] void store_memory(uint64_t bytes) {
    header_ |= kHasMemory;
    store(bytes);
  }

  [[gnu::always_inline]] void store_source(Address file, uint32_t line) {
    header_ |= kHasSource;
    store(file, line);
  }

  [[gnu::always_inline]] void store_whole_text(std::string_view text) {
    store(uint64_t{text.size()});
    if (text.empty()) return;
    store_bytes(text);
    store('\0');
  }

 private:
  friend class Trace;

  static constexpr uint32_t kHasTime = 0x20;
  static constexpr uint32_t kHasMemory = 0x40;
  static constexpr uint32_t kHasSource = 0x80;

  Checkpoint(char* start, size_t room, CheckpointType type, const Clock& clock)
      : Transaction(start, room), clock_(clock), header_(static_cast<uint32_t>(type)) {
    store(header_);
  }

  const Clock& clock_;
  uint32_t header_;
};

// A length beyond what the field holds is given as the most it does. Of the bytes within `limit`, only the
// first `readable` are kept: a length that the engine got wrong can run past the end of its memory.
[[gnu::always_inline]] inline void store_str_cut(MemBuf::Transaction& out, std::string_view text, int32_t limit,
                                                 size_t readable = SIZE_MAX) {
  const size_t kept = std::min({text.size(), static_cast<size_t>(limit), readable});
  if (kept == text.size()) {
    out.store(static_cast<int32_t>(text.size()));
  } else {
    out.store(-static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)), static_cast<int32_t>(kept));
    text = text.substr(0, kept);
  }
  out.store_bytes(text);
}

class Trace {
 public:
  // The end of the storage is set aside for the last record.
  static constexpr size_t kShutdownSize = 24;

  Trace(std::span<char> storage, size_t additional_limit)
      : additional(additional_limit),
        start_(storage.data()),
        cursor_(start_),
        end_(start_ + storage.size() - kShutdownSize) {}

  std::string_view bytes() const { return {start_, cursor_}; }
  size_t capacity() const { return end_ - start_; }
  bool is_open() const { return open_; }
  bool truncated() const { return truncated_; }

  // The address of the record that `fill(Checkpoint&)` wrote; 0 when it was refused.
  template <typename Fill>
  [[gnu::always_inline]] Address write(CheckpointType type, Fill fill) {
    if (!open_) return 0;
    char* const start = cursor_;
    const size_t additional_size = additional.bytes().size();
    Checkpoint record(start, std::min<size_t>(end_ - start, kMaxRecordSize), type, clock_);
    fill(record);
    if (!record.ok() || additional.full()) [[unlikely]] {
      overflow(type, record.ok(), additional_size);
      return 0;
    }
    commit(record);
    return kTraceBase + (start - start_);
  }

  // Writes SHUTDOWN, to which `fill` may add the time and the memory. Once only.
  template <typename Fill>
  void close(Fill fill) {
    if (truncated_) log_overflow();
    Checkpoint record(cursor_, kShutdownSize, CheckpointType::Shutdown, clock_);
    fill(record);
    commit(record);
    open_ = false;
  }

  // Until this is called, once and after `close`, the records hold ticks in place of their times.
  void resolve_times();

  AdditionalData additional;

 private:
  // The header word has 24 bits for the length of what follows it.
  static constexpr size_t kMaxRecordLength = 0xffffff;
  static constexpr size_t kMaxRecordSize = sizeof(uint32_t) + kMaxRecordLength;

  [[gnu::always_inline]] void commit(const Checkpoint& record) {
    const auto length = static_cast<uint32_t>(record.cursor() - cursor_ - sizeof record.header_);
    const uint32_t header = record.header_ | length << 8;
    std::memcpy(cursor_, &header, sizeof header);
    cursor_ = record.cursor();
  }

  // What a truncated trace ran out of.
  enum class Limit : uint8_t { Buffer, RecordLength, AdditionalData };

  [[gnu::cold]] void overflow(CheckpointType type, bool record_fitted, size_t additional_size);
  void log_overflow() const;

  Clock clock_;
  char* const start_;
  char* cursor_;
  char* const end_;
  bool open_ = true;
  bool truncated_ = false;
  Limit limit_ = Limit::Buffer;
};

}  // namespace CT
