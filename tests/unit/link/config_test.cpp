/*
 * Checks a configuration cache that several processes share through one file, and the handler that
 * applies configuration pushed to it. The tests commit through the Config singleton and compare
 * its answers with the raw bytes of the file, or damage the file first and watch it recover.
 * start() plays the start of a process, fresh_id() a later look at the file, and forked children
 * the other processes, which meet through the file and its lock file. The log gathers over a whole
 * test, so loops compare a count with one taken before.
 */
#include "link/tessary_config.h"

#include <sys/stat.h>

#include "link/tessary_rpc_update_handler.h"
#include "orvane/rpc/config/v1/config.pb.h"
#include "support/helpers.h"

namespace {

using namespace support;
using namespace std::string_literals;
using Tessary::Cache;
using Tessary::Config;

constexpr const char* kName = ".orvane_config_cache";

// Id 7, with "[]" as monitor.rules.
const std::string kStored =
    "ORVANE\1\0\7\0\0\0\1\0\0\0\0\0\0\0\7\0\0\0\0\0\0\0monitor\1\0\0\0\0\0\0\0\5\0\0\0\0\0\0\0rules"
    "\x09\2\0\0\0\0\0\0\0[]"s;

class ConfigTest : public testing::Test {
 protected:
  void TearDown() override { Config::mshutdown(); }

  // May be called again without a shutdown: it then reads the file anew, which lets one test go
  // through many process starts.
  Config& start() {
    Config::minit(dir_.path());
    return *Config::instance();
  }

  // Sets the id and the rules within one transaction, so that both reach the file as one
  // configuration. Forked children call it too, on the instance they inherit.
  static void commit(uint32_t id, const std::string& rules) {
    Config& config = *Config::instance();
    config.transaction();
    config.set_id(id);
    config.set_value("monitor", "rules", YVariant::createJson(rules));
    config.commit();
  }

  // Calls in quick succession share one look at the file.
  static uint32_t fresh_id() {
    std::this_thread::sleep_for(1ms);
    return Config::instance()->id();
  }

  static std::string rules() { return Config::instance()->get_value("monitor", "rules").toString(); }

  TempDir dir_;
  // Built from dir_, so it must be declared after it.
  const std::string file_ = dir_ / kName;
  Log log_{YLogger::Level::Debug};
};

TEST_F(ConfigTest, FileHasTheAgreedLayoutAndIsPrivate) {
  // With no umask, the modes in the directory are those the code asks for; a usual mask could hide
  // one that is too wide.
  const mode_t mask = umask(0);
  EXPECT_EQ(start().id(), 0);
  umask(mask);
  commit(7, "[]");
  EXPECT_EQ(read_file(file_), kStored);
  // A commit under the id that the file already holds must not write, so the bytes stay those of
  // the first commit.
  commit(7, "the file holds this id already");
  EXPECT_EQ(read_file(file_), kStored);
  // The loop takes in whatever else was made beside the cache, such as a lock file.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.status().permissions(), std::filesystem::perms(0600)) << entry;
  }
}

TEST_F(ConfigTest, EveryTypeSurvivesARestart) {
  const Cache::Namespace values = {
      {"bool", YVariant(true)},      {"i32", YVariant(INT32_MIN)},
      {"u32", YVariant(UINT32_MAX)}, {"i64", YVariant(INT64_MIN)},
      {"u64", YVariant(UINT64_MAX)}, {"double", YVariant(0.1)},
      {"empty", YVariant()},         {"text", YVariant(std::string(10000, 't'))},
  };
  // Writes the file without the singleton, so that every value read below must have come through
  // the file.
  Cache(dir_.path(), kName).set_records(3, {{"all", values}, {"odd", {{"nul", YVariant("a\0b"s)}}}});
  Config& config = start();
  EXPECT_EQ(config.id(), 3);
  for (const auto& [key, value] : values) EXPECT_EQ(config.get_value("all", key), value) << key;
  // A text with a zero byte comes back cut at that byte, while an absent key gives a null value.
  EXPECT_EQ(config.get_value("odd", "nul"), YVariant("a"));
  EXPECT_EQ(config.get_value("odd", "absent"), YVariant());
}

// Each case holds what no writer writes, so the next commit writes over it; a foreign header is only cleared.
TEST_F(ConfigTest, DamagedFileGivesNoConfigurationAndTheNextCommitReplacesIt) {
  // Offsets in kStored: magic at 0, version at 6, id at 8, number of namespaces at 12, number of
  // values at 35, length of the rules text at 57. Numbers are little-endian, so the bytes e9 03 at
  // 12 read as 0x03e9, which is 1001.
  const auto patched = [](size_t at, const std::string& bytes) {
    return std::string(kStored).replace(at, bytes.size(), bytes);
  };
  const auto reports = [&] {
    return log_.count(fmt::format("CONF cache file {} is ", file_), YLogger::Level::Warning);
  };
  // A wrong magic or version marks a file of another format and gives no warning that names the
  // file; damage behind a good header does. The flag is added to the count as 0 or 1.
  const struct {
    std::string content;
    std::string reason;
    bool reported;
  } cases[] = {
      {patched(0, "X"), "Invalid CONF cache magic", false},
      {patched(6, "\2"), "CONF cache versions do not match; expected 1, got 2", false},
      {patched(12, "\xe9\3"), "Too many CONF cache namespaces (1001)", true},
      {patched(35, "\x11\x27"), "Too many CONF cache values (10001)", true},
      {patched(57, std::string(8, '\xff')), "Failed to read CONF cache string", true},
  };
  for (const auto& [content, reason, reported] : cases) {
    SCOPED_TRACE(testing::PrintToString(content));
    write_file(file_, content);
    const size_t before = reports();
    Config& config = start();
    EXPECT_EQ(config.id(), 0);
    EXPECT_EQ(rules(), "");
    EXPECT_GE(log_.count(reason), 1);
    EXPECT_EQ(reports(), before + reported);
    // Eight bytes are the length of magic and version, so neither an id nor a value is left.
    EXPECT_EQ(read_file(file_).size(), 8) << "cleared";
    commit(7, "[]");
    EXPECT_EQ(config.id(), 7);
    EXPECT_EQ(read_file(file_), kStored);
  }
  EXPECT_EQ(log_.count("CONF cache disabled"), 0);
}

// With the header unread at the start, or the file changed after it, the reader sees the damage.
TEST_F(ConfigTest, DamageThatAProcessFindsAfterItsStartIsReplacedToo) {
  // Flipping bit 0x40 spoils the magic at 0, turns version 1 into 65 at 6, and at 13 makes the
  // number of namespaces 0x4001, which is 16385 and over the limit.
  for (const size_t at : {0, 6, 13}) {
    SCOPED_TRACE(at);
    start();
    commit(7, "[]");
    std::string damaged = kStored;
    damaged[at] ^= 0x40;
    // Octal 11 is id 9. The id must differ from the 7 in memory, or the reader would have no cause
    // to load the file.
    damaged[8] = '\11';
    write_file(file_, damaged);
    // The process keeps the configuration it had; only the file is cleared.
    EXPECT_EQ(fresh_id(), 7);
    EXPECT_EQ(rules(), "[]");
    EXPECT_EQ(read_file(file_).size(), 8) << "cleared";
    commit(9, "[]");
    damaged = kStored;
    damaged[8] = '\11';
    EXPECT_EQ(read_file(file_), damaged);
  }
  // One warning for each of the three starts.
  EXPECT_EQ(log_.count(fmt::format("CONF cache file {} is damaged", file_), YLogger::Level::Warning), 3);
  EXPECT_EQ(log_.count("CONF cache disabled"), 0);
}

// Whatever a full disk or a crash leaves must cost no more than a missing file.
TEST_F(ConfigTest, FileCutAnywhereHoldsNothingAndTheNextCommitWritesItWhole) {
  const auto reports = [&] {
    return log_.count(fmt::format("CONF cache file {} is cut short", file_), YLogger::Level::Warning);
  };
  // The same configuration under id 9, cut at 40 bytes below, is a change that a running process
  // notices.
  std::string later = kStored;
  later[8] = '\11';
  for (size_t size = 0; size < kStored.size(); ++size) {
    SCOPED_TRACE(size);
    write_file(file_, kStored.substr(0, size));
    const size_t before = reports();
    Config& config = start();
    EXPECT_EQ(config.id(), 0);
    EXPECT_EQ(rules(), "");
    // A bare header, or a part of the id, is only no id at all.
    EXPECT_EQ(reports(), before + (size < 8 || size >= 12));
    write_file(file_, later.substr(0, 40));
    // The second cut file brings a warning only if the first brought none. That is so for sizes 8
    // to 11; for the others the count stays where it was.
    EXPECT_EQ(fresh_id(), 0);
    EXPECT_EQ(reports(), before + 1) << "once a process";
    commit(7, "[]");
    EXPECT_EQ(config.id(), 7);
    EXPECT_EQ(read_file(file_), kStored);
  }
  EXPECT_EQ(log_.count("CONF cache disabled"), 0);
}

// The commit finds the damaged file under the same id, and must not take it for the configuration.
TEST_F(ConfigTest, DamagedFileThatAnotherProcessKeepsFromClearingIsReplacedByTheSameId) {
  const struct {
    std::string content;
    std::string reason;
  } cases[] = {
      {kStored.substr(0, 30), "Failed to read CONF cache string"},
      {std::string(kStored).replace(12, 2, "\xe9\3"), "Too many CONF cache namespaces (1001)"},
  };
  for (const auto& [content, reason] : cases) {
    SCOPED_TRACE(reason);
    write_file(file_, content);
    // The child stops while its lock object is alive, so the shared lock stays held and the parent
    // can read the file but not clear it.
    Child reader([&] {
      YSharedReadWriteLock lock(file_ + ".lock");
      lock.lock_for_read({});
      raise(SIGSTOP);
    });
    // WUNTRACED makes the wait return for a stopped child; by then the lock is surely taken.
    ASSERT_TRUE(WIFSTOPPED(reader.wait(WUNTRACED)));
    const size_t before = log_.count(reason, YLogger::Level::Debug);
    Config& config = start();
    EXPECT_EQ(config.id(), 0);
    // The second look must not parse the same damage again, which the count of debug lines
    // confirms.
    EXPECT_EQ(fresh_id(), 0);
    EXPECT_EQ(read_file(file_), content);
    EXPECT_EQ(log_.count(reason, YLogger::Level::Debug), before + 1) << "read once only";
    reader.end(SIGKILL);
    // Both damaged contents carry id 7 in their bytes. A commit that compared only ids would skip
    // the write and leave the damage in place.
    commit(7, "[]");
    EXPECT_EQ(read_file(file_), kStored);
  }
}

// Each is refused on purpose, and the log says why.
TEST_F(ConfigTest, PlantedFileIsNeitherReadNorWritten) {
  const std::string victim = dir_ / "victim";
  const std::string lock = file_ + ".lock";
  write_file(victim, kStored);
  // Each plant returns 0 on success. The link to the lock file comes last because the loop removes
  // only the cache file after each case.
  const struct {
    std::function<int()> plant;
    std::string refusal;
  } plants[] = {
      {[&] { return symlink(victim.c_str(), file_.c_str()); }, "CONF cache file {}: it is a symbolic link"},
      {[&] { return link(victim.c_str(), file_.c_str()); }, "CONF cache file {}: it has 2 hard links"},
      {[&] { return mkfifo(file_.c_str(), 0600); }, "CONF cache file {}: it is not a regular file"},
      {[&] { return write_file(file_, kStored), chmod(file_.c_str(), 0666); },
       "CONF cache file {}: everyone may write to it"},
      {[&] { return unlink(lock.c_str()), symlink(victim.c_str(), lock.c_str()); },
       "CONF cache lock file {}.lock: it is a symbolic link"},
  };
  for (const auto& [plant, refusal] : plants) {
    ASSERT_EQ(plant(), 0);
    EXPECT_EQ(start().id(), 0);
    // The commit must not write through the link either, so the victim keeps its bytes.
    commit(8, "other");
    EXPECT_EQ(read_file(victim), kStored);
    EXPECT_EQ(log_.count(fmt::format(fmt::runtime("Refused " + refusal + ". The cache takes no link"), file_),
                         YLogger::Level::Warning),
              1)
        << refusal;
    unlink(file_.c_str());
  }
  // Each start with a plant in place turns the cache off exactly once.
  EXPECT_EQ(log_.count("CONF cache disabled"), std::size(plants));
}

TEST_F(ConfigTest, MissingDirectoryIsOnlyAWarning) {
  // Without a file the commit still holds in memory, and the failure is told once, not a second
  // time for the lock.
  Config::minit(dir_ / "absent");
  commit(5, "in memory");
  EXPECT_EQ(Config::instance()->id(), 5);
  EXPECT_EQ(log_.count("Failed to open CONF cache file"), 1);
  EXPECT_EQ(log_.count("Failed to create file lock"), 0);
}

TEST_F(ConfigTest, FollowsWhatAForkedWorkerOfAnotherUserCommits) {
  start();
  commit(5, "5");
  // Id 4 after 7 shows that a reader follows any change of the id, not only a rise.
  for (const uint32_t id : {7, 4}) {
    Child worker([&] {
      // Root gives up its rights here. The file has mode 0600, so the worker cannot open it anew
      // and must work with what it inherited over the fork.
      EXPECT_TRUE(geteuid() != 0 || setuid(65534) == 0);
      commit(id, std::to_string(id));
    });
    EXPECT_EQ(worker.wait(), 0);
    EXPECT_EQ(fresh_id(), id);
    EXPECT_EQ(rules(), std::to_string(id));
  }
}

TEST_F(ConfigTest, ForkedLockHolderThatIsStoppedOrKilledHoldsNobodyUp) {
  start();
  commit(5, "5");
  // The file holds 6 when the child stops, but the parent has not seen it and cannot get the lock.
  Child holder([&] {
    commit(6, "6");
    YSharedReadWriteLock lock(file_ + ".lock");
    lock.lock_for_write({});
    raise(SIGSTOP);
  });
  ASSERT_TRUE(WIFSTOPPED(holder.wait(WUNTRACED)));
  // The reader must neither wait for the lock nor lose its values, so it stays at 5.
  EXPECT_EQ(fresh_id(), 5);
  commit(7, "7");

  holder.end(SIGKILL);
  // The kill frees the lock. The file may still hold 6, yet the parent's own later commit of 7
  // must win.
  EXPECT_EQ(fresh_id(), 7) << "went back to what the file held before the commit";
  commit(8, "8");
  EXPECT_EQ(start().id(), 8);
}

TEST_F(ConfigTest, ForkedWritersKilledAtAnyMomentNeverLeaveHalfAConfiguration) {
  // The text follows from the id alone, so the parent can check any id it meets. Id 2000000 leaves
  // 2 both by 7 and by 26, which gives 110000 times the letter c.
  const auto text_of = [](uint32_t id) { return std::string(100000 + id % 7 * 5000, 'a' + id % 26); };
  Config& config = start();
  const auto write_from = [&](uint32_t id) {
    for (;; ++id, std::this_thread::sleep_for(100us)) commit(id, text_of(id));
  };
  for (uint32_t round = 1; round <= 20; ++round) {
    // The two writers start a million ids apart, so they do not commit the same id. Their loop has
    // no end; they stop only when they are killed as the round ends.
    const Child one([&] { write_from(round * 2000000); });
    const Child other([&] { write_from(round * 2000000 + 1000000); });
    for (int seen = 0; seen < 5; ++seen) {
      const uint32_t before = config.id();
      uint32_t id = 0;
      ASSERT_TRUE(eventually([&] { return (id = config.id()) != before; }));
      // A plain ASSERT_TRUE keeps a failure from printing two texts of over 100000 letters.
      ASSERT_TRUE(rules() == text_of(id));
    }
  }
  EXPECT_EQ(log_.count("CONF cache disabled"), 0);
}

// Builds a batch whose first update is empty and whose second cannot be parsed; neither may keep
// the third from being applied. The key is given twice, and the tests expect the first value to
// stay.
orvane::wire::v1::UpdateBatch batch_of(uint64_t id) {
  orvane::rpc::config::v1::Values values;
  values.set_id(id);
  auto& space = *values.add_namespaces();
  space.mutable_ns()->set_name("monitor");
  for (const char* text : {"pushed", "repeated key"}) {
    auto& entry = *space.add_values();
    entry.mutable_key()->set_name("rules");
    entry.set_json_value(text);
  }
  orvane::wire::v1::UpdateBatch batch;
  batch.add_updates();
  batch.add_updates()->set_payload("\xff");
  batch.add_updates()->set_payload(values.SerializeAsString());
  return batch;
}

TEST_F(ConfigTest, PushIsAppliedWhenItsSerialNumberIsAhead) {
  // Ids compare as 32-bit serial numbers: a push is ahead when pushed minus local, modulo 2^32,
  // lies between 1 and 2^31 - 1. From UINT32_MAX to 1 the distance is 2, so it applies. The last
  // id would be 2 if cut to 32 bits and would look ahead of 1, but ids beyond 32 bits are refused.
  const struct {
    uint32_t local;
    uint64_t pushed;
    bool applied;
  } cases[] = {{0, 7, true},
               {7, 7, false},
               {7, 3, false},
               {UINT32_MAX, 1, true},
               {0, INT32_MAX, true},
               {0, 1ULL << 31, false},
               {1, (1ULL << 32) + 2, false}};
  Config& config = start();
  for (const auto& [local, pushed, applied] : cases) {
    SCOPED_TRACE(pushed);
    commit(local, "local");
    Tessary::rpc::UpdateHandler().handle_update(batch_of(pushed));
    EXPECT_EQ(config.id(), applied ? pushed : local);
    EXPECT_EQ(rules(), applied ? "pushed" : "local");
  }
}

TEST(UpdateHandlerTest, WantsOnlyNewerHintsAboutTheConfiguration) {
  Tessary::rpc::UpdateHandler handler;
  Tessary::rpc::UpdateHandler::Hint wanted;
  const auto wants = [&](uint64_t id, uint32_t flags) {
    orvane::wire::v1::UpdateHint hint;
    hint.set_update_id(id);
    hint.set_flags(flags);
    return handler.update_hint(hint, wanted);
  };
  // A hint without flag 1 is refused, and so is one whose id is not above the last; 6 then follows
  // 5.
  EXPECT_FALSE(wants(5, 2));
  EXPECT_FALSE(wants(5, 1));
  EXPECT_TRUE(wants(6, 1));
  EXPECT_EQ(wanted.previous_update_id, 5);
  handler.reset_connection();
  // Id 1 is below the 6 seen before, so it is wanted only because the reset forgot the old ids.
  EXPECT_TRUE(wants(1, 1));
}

}  // namespace
