// Files that may hold secrets (trace files, libcurl's verbose logs): a new file is made
// readable by its owner alone (an existing file keeps its mode), and a FIFO that nothing
// reads is refused at once instead of holding the program until a reader comes.
// Header-only, so that every library of the project can use it without linking.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

// Opens a file with open()'s flags and the mode of a new one, as a stream of fdopen's
// mode, without waiting for the other end of a FIFO: one that nothing reads is refused
// for writing (ENXIO), and one opened for reading does not wait for a writer.
inline std::FILE *OpenWithoutWaiting(const char *name, int flags, mode_t permissions, const char *mode) noexcept {
  const int fd = open(name, flags | O_CLOEXEC | O_NONBLOCK, permissions);
  if (fd < 0) return nullptr;
  // Reads and writes wait as they do on any file.
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  std::FILE *file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

inline std::FILE *OpenPrivateFile(const char *name, bool append) noexcept {
  return OpenWithoutWaiting(name, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600, append ? "a" : "w");
}

// Makes an empty file for the owner alone where none exists yet, for a file that
// another library will write and whose mode it keeps; any failure is that library's to
// report when it writes.
inline void CreatePrivateFile(const char *name) noexcept {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd >= 0) close(fd);
}

}  // namespace platform
