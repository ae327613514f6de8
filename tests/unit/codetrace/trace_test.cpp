/*
 * Writes small traces with CT::Trace, decodes them and checks which records survive when room runs
 * out. record writes the same four records and a closing SHUTDOWN for any capacity and name limit,
 * and returns copies of both byte streams as an Upload, whose decode lists the record types in
 * order. Tests rely on that fixed layout, so a change to what record writes moves the offsets and
 * sizes they spell out. One test alters single bytes and expects a matching complaint from the
 * decoder. The last one leaves traces aside and measures how much memory a MemBuf::Buffer keeps
 * resident.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "codetrace/code_trace_checkpoint.h"
#include "standin/trace_decoder.h"
#include "support/helpers.h"
#include "ycommon/yexception.h"

namespace {

using CT::Checkpoint;
using Type = CT::CheckpointType;
using testing::HasSubstr;

struct Upload {
  std::string data;
  std::string additional;
  bool truncated;

  std::vector<std::string> decode() const {
    std::vector<std::string> types;
    standin::decode_trace({data, CT::kTraceBase}, {additional, CT::kAdditionalBase},
                          [&](const standin::TraceRecord& record) { types.push_back(record["type"]); });
    return types;
  }
};

// Offsets in the data: STARTUP 0, the call 36, its return 78, the error 91, SHUTDOWN 112. In the additional
// data: the URI 0, the file 2, the function 8, its name 40.
Upload record(size_t capacity, size_t additional_limit = 1000) {
  // The room for SHUTDOWN comes on top, so capacity is what the other records share. The fill is
  // not zero, so a byte left unwritten does not pass for a zero.
  std::vector<char> storage(capacity + CT::Trace::kShutdownSize, '\xff');
  CT::Trace trace(storage, additional_limit);
  CT::AdditionalData& names = trace.additional;
  trace.write(Type::Startup, [&](Checkpoint& out) {
    // The same string four times is stored once, which is why the file name starts at 2.
    for (int i = 0; i < 4; ++i) out.store(names.string("/"));
  });
  const CT::Address call = trace.write(Type::FunctionCall, [&](Checkpoint& out) {
    out.store_source(names.string("a.php"), 3);
    // The item takes its 32 bytes before the callback stores the name: 8 + 32 = 40.
    out.store(names.item(32, [&] { return CT::Function{.type = 1, .name = names.string("f")}; }));
    out.store(uint32_t{1}, uint8_t{6});
    store_str_cut(out, "too long", 5);
  });
  trace.write(Type::FunctionReturn, [&](Checkpoint& out) { out.store(call, uint8_t{1}); });
  trace.write(Type::ScriptError, [](Checkpoint& out) {
    out.store(uint32_t{2});
    out.store_whole_text("oops");
  });
  trace.close([](Checkpoint& out) {
    out.store_time();
    out.store_memory(1);
  });
  trace.resolve_times();
  return {std::string(trace.bytes()), std::string(names.bytes()), trace.truncated()};
}

TEST(Trace, HoldsTheWholeRecordsThatFitAndThenShutdown) {
  const std::vector<std::string> all = record(1000).decode();
  const std::vector<size_t> ends = {36, 78, 91, 112};
  for (size_t capacity = ends.front(); capacity <= ends.back() + 1; ++capacity) {
    // Counts the records that end at or before capacity: 77 gives 1 and 78 gives 2.
    const size_t fitting = std::ranges::upper_bound(ends, capacity) - ends.begin();
    std::vector<std::string> expected(all.begin(), all.begin() + fitting);
    expected.emplace_back("SHUTDOWN");
    const support::Log log;
    const Upload upload = record(capacity);
    EXPECT_EQ(upload.decode(), expected) << capacity;
    EXPECT_EQ(upload.truncated, fitting < ends.size()) << capacity;
    EXPECT_EQ(log.count("Code Trace buffer overflow at size "), upload.truncated ? 1 : 0) << capacity;
    // Two messages in all, however many records are refused: at capacity 36 it is three.
    EXPECT_EQ(log.count("", YLogger::Level::Info), upload.truncated ? 2 : 0) << capacity;
  }
}

TEST(Trace, IsTruncatedWhenItsNamesDoNotFit) {
  // The names need 2 + 6 + 32 + 2 = 42 bytes, and 2 are enough for STARTUP. Once the call is
  // refused, the later records are dropped too, even the error, which needs no names.
  for (size_t limit = 2; limit < 42; ++limit) {
    const support::Log log;
    const Upload upload = record(1000, limit);
    EXPECT_THAT(upload.decode(), testing::ElementsAre("STARTUP", "SHUTDOWN")) << limit;
    EXPECT_TRUE(upload.truncated);
    // Not the buffer, which a larger setting would not help.
    const std::string reached = "additional data reached its limit of " + std::to_string(limit) + " bytes";
    EXPECT_EQ(log.count("Failed to store FUNCTION_CALL Code Trace checkpoint (" + reached + ")"), 1) << limit;
    EXPECT_EQ(log.count("Code Trace " + reached), 1) << limit;
    EXPECT_EQ(log.count("", YLogger::Level::Info), 2) << limit;
  }
  EXPECT_FALSE(record(1000, 42).truncated);
}

TEST(Trace, RefusesARecordWhoseLengthHasNoRoomInItsHeader) {
  const support::Log log;
  // Room for both records of about 16 MiB, so only the length can be the reason for a refusal.
  std::vector<char> storage(40 << 20);
  CT::Trace trace(storage, 0);
  const auto write = [&](size_t length) {
    return trace.write(Type::Crash, [&](Checkpoint& out) { out.store_bytes(std::string(length, 'x')); });
  };
  EXPECT_NE(write(0xffffff), 0);
  // The type takes one byte and the length three, so 0xffffff is the longest that fits.
  EXPECT_EQ(trace.bytes().substr(0, 4), "\x10\xff\xff\xff");
  EXPECT_EQ(write(0x1000000), 0);
  trace.close([](Checkpoint&) {});
  EXPECT_TRUE(trace.truncated());
  // The buffer had room for it.
  EXPECT_EQ(
      log.count(
          "Failed to store CRASH Code Trace checkpoint (record longer than its limit of 16777215 bytes)"),
      1);
  EXPECT_EQ(log.count("Code Trace record longer than its limit of 16777215 bytes"), 1);
  EXPECT_EQ(log.count("", YLogger::Level::Info), 2);
}

TEST(Decoder, FindsWhatIsWrong) {
  // Each case changes one byte. Byte 1 holds the length of STARTUP, 36 - 4 = 32, so 33 is one too
  // many and 31 one too few.
  const struct {
    std::string Upload::*part;
    size_t offset;
    char byte;
    const char* complaint;
  } cases[] = {
      {&Upload::data, 1, 33, "longer than its fields"},
      {&Upload::data, 1, 31, "past the end"},
      {&Upload::data, 36, 18, "no known type"},
      {&Upload::data, 40, 3, "not that of an item"},
      {&Upload::data, 52, 0, "another kind of item"},
      {&Upload::data, 78, 7, "not to an open record"},
      {&Upload::data, 82, 0, "not to an open record"},
      {&Upload::data, 111, 'x', "lacks its NUL"},
      {&Upload::data, 112, 0x6e, "SHUTDOWN is not the last"},
      {&Upload::additional, 9, 1, "padding"},
      {&Upload::additional, 40, 0, "nothing points to"},
  };
  for (const auto& wrong : cases) {
    // A fresh record each time, so that the changes do not add up.
    Upload upload = record(1000);
    (upload.*wrong.part).at(wrong.offset) = wrong.byte;
    EXPECT_THAT([&] { upload.decode(); }, testing::ThrowsMessage<YException>(HasSubstr(wrong.complaint)));
  }
}

TEST(Buffer, KeepsOnlyThePagesThatRequestsKeepNeeding) {
  constexpr size_t kSize = 1 << 20;
  MemBuf::Buffer buffer;
  const std::span<char> storage = buffer.acquire(kSize);
  // Uses the buffer as one request would, then counts the resident bytes. It looks at the storage
  // acquired first, so acquire must keep giving the same memory.
  const auto resident_after = [&](size_t used) {
    std::fill_n(buffer.acquire(kSize).begin(), used, 'x');
    buffer.recycle(used);
    std::vector<unsigned char> pages(kSize / getpagesize());
    mincore(storage.data(), kSize, pages.data());
    return std::ranges::count_if(pages, [](unsigned char state) { return state & 1; }) * getpagesize();
  };
  EXPECT_EQ(resident_after(0), 0);
  // One full use leaves a quarter resident, and only a second in a row keeps everything.
  EXPECT_EQ(resident_after(kSize), kSize / 4);
  EXPECT_EQ(resident_after(kSize), kSize);
  // A single request that needs nothing does not shrink it yet; a long run of them does.
  EXPECT_EQ(resident_after(0), kSize);
  for (int i = 0; i < 32; ++i) resident_after(0);
  EXPECT_EQ(resident_after(0), kSize / 4);
}

}  // namespace
