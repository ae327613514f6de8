/*
 * Opens a file first and then judges it through its descriptor, so that the file checked is the
 * file used, even if the path is given to another one meanwhile. Reads and writes carry their own
 * offset and go on until every byte is done or an error stops them.
 */
#include "ycommon/yfile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ycommon/yutils.h"

namespace {

// Why the file that `fd` opened may not be trusted; empty when it may.
std::string distrust(int fd, const std::string& path) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return "its status cannot be read: " + YUtils::strerror(errno);
  if (!S_ISREG(file.st_mode)) return "it is not a regular file";
  if (file.st_nlink > 1) return fmt::format("it has {} hard links", file.st_nlink);
  if ((file.st_mode & S_IWOTH) != 0) return "everyone may write to it";
  if (file.st_uid == ::geteuid() || file.st_uid == 0) return {};
  struct stat directory {};
  // "/run/a" gives "/run/." and a bare "a" gives ".", because npos + 1 is 0.
  const std::string parent = path.substr(0, path.rfind('/') + 1) + ".";
  if (::stat(parent.c_str(), &directory) == 0 && directory.st_uid == file.st_uid) return {};
  return fmt::format("it belongs to user {}", file.st_uid);
}

bool is_link(const std::string& path) {
  struct stat link {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// Repeats `step(done)`, a read or a write, until `size` bytes are done.
template <typename Step>
bool transfer(size_t size, Step step) {
  for (size_t done = 0; done < size;) {
    const ssize_t count = step(done);
    if (count > 0) {
      done += count;
    } else if (count == 0) {
      // A count of 0 sets no errno of its own, so the caller would see a stale one.
      errno = ENODATA;
      return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool YFile::open(const std::string& path, int flags) {
  close();
  refusal_.clear();
  // The kind of file is known only after the open, so until then O_NONBLOCK guards against a
  // device that waits, and O_NOCTTY against a terminal that would become ours.
  fd_ = ::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    refusal_ = distrust(fd_, path);
    if (!refusal_.empty()) {
      close();
      // Set after close(), which may change errno.
      errno = EPERM;
    }
  } else if (errno == ELOOP && is_link(path)) {
    refusal_ = "it is a symbolic link";
    errno = ELOOP;
  }
  return fd_ >= 0;
}

void YFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool YFile::read(off_t offset, void* data, size_t size) const {
  return transfer(size, [&](size_t done) {
    return ::pread(fd_, static_cast<char*>(data) + done, size - done, offset + done);
  });
}

bool YFile::write(off_t offset, std::string_view data) const {
  return transfer(data.size(), [&](size_t done) {
    return ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
  });
}

bool YFile::truncate(off_t size) const {
  return TEMP_FAILURE_RETRY(::ftruncate(fd_, size)) == 0;
}
