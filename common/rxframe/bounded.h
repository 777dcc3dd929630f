// Formatting into fixed buffers that never overruns them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Formats into buffer and returns the length of what it holds: a text that does not fit
// is cut at the buffer's end.
inline size_t FormatBounded(char *buffer, size_t size, const char *format, ...) noexcept
    __attribute__((format(printf, 3, 4)));

inline size_t FormatBounded(char *buffer, size_t size, const char *format, ...) noexcept {
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size - 1;
}
