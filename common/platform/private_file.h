// Files that may hold secrets (trace files, libcurl's verbose logs): a new file is made
// readable by its owner alone (an existing file keeps its mode), and a FIFO that nothing
// reads is refused at once instead of holding the program until a reader comes.
// Header-only, so that every library of the project can use it without linking.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

inline std::FILE *OpenPrivateFile(const char *name, bool append) noexcept {
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return nullptr;
  // Writes wait as they do on any file.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE *file = fdopen(fd, append ? "a" : "w");
  if (!file) close(fd);
  return file;
}

// Makes an empty file for the owner alone where none exists yet, for a file that
// another library will write and whose mode it keeps; any failure is that library's to
// report when it writes.
inline void CreatePrivateFile(const char *name) noexcept {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd >= 0) close(fd);
}

}  // namespace platform
