#include "ycommon/yshared_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <thread>

#include "ycommon/yutils.h"

YSharedReadWriteLock::YSharedReadWriteLock(const std::string& path) {
  if (!file_.open(path, O_CREAT)) error_ = YUtils::strerror(errno);
}

bool YSharedReadWriteLock::lock_for_read(YTime::Duration patience) {
  return set(F_RDLCK, patience);
}

bool YSharedReadWriteLock::lock_for_write(YTime::Duration patience) {
  return set(F_WRLCK, patience);
}

void YSharedReadWriteLock::unlock() {
  set(F_UNLCK, {});
}

bool YSharedReadWriteLock::set(short type, YTime::Duration patience) {
  struct flock whole_file {};
  whole_file.l_type = type;
  const YTime::Timestamp deadline = YTime::monotonicClock() + patience;
  while (::fcntl(file_.fd(), F_SETLK, &whole_file) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES || errno == EINTR;
    if (!held || YTime::monotonicClock() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}
