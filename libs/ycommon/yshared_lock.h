// A read/write lock between processes, named by the path of a file.
//
// It is a POSIX record lock: the kernel frees it when its holder dies, and children forked with the object
// exclude each other and their parent. The threads of one process do not; they must take turns themselves.
#pragma once

#include <string>

#include "ycommon/yfile.h"
#include "ycommon/ytime.h"

class YSharedReadWriteLock {
 public:
  explicit YSharedReadWriteLock(const std::string& path);

  bool valid() const { return file_.fd() >= 0; }
  const std::string& error() const { return error_; }
  // Why the file was refused on purpose, as YFile tells; empty when it was not.
  const std::string& refusal() const { return file_.refusal(); }

  // True when taken. There is no waiting without end, because the holder may be a stopped process.
  bool lock_for_read(YTime::Duration patience);
  bool lock_for_write(YTime::Duration patience);

  // Harmless when the lock is not held.
  void unlock();

 private:
  bool set(short type, YTime::Duration patience);

  YFile file_;
  std::string error_;
};
