// A file that several processes keep together, and that no other local user may plant or change.
//
// It has no position, so threads and forked children can share it. A child keeps its parent's access even
// after it has changed to another user.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

class YFile {
 public:
  YFile() = default;
  YFile(const YFile&) = delete;
  YFile& operator=(const YFile&) = delete;
  ~YFile() { close(); }

  // Opens for reading and writing; `flags` may add O_CREAT and O_EXCL. Refuses links, what is not a regular
  // file, what everyone may write, and what belongs to neither us, root nor the directory's owner.
  // This and the other operations leave the reason of a failure in errno.
  bool open(const std::string& path, int flags = 0);
  void close();

  // Why the last `open` refused the file on purpose; empty when it did not.
  const std::string& refusal() const { return refusal_; }

  int fd() const { return fd_; }

  // False also when the file ends early, which sets errno to ENODATA.
  bool read(off_t offset, void* data, size_t size) const;
  bool write(off_t offset, std::string_view data) const;
  bool truncate(off_t size) const;

 private:
  int fd_ = -1;
  std::string refusal_;
};
