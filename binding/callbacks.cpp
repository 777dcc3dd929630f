/*
 * Carries data between libcurl and the package during a transfer. The body callback gathers
 * everything in one growing buffer, while the header callback sets one stem element per line as it
 * arrives. Both find their state through GetGlobalData and store nothing unless the matching row,
 * outstem_row or headerstem_row, is set beforehand. The upload and debug callbacks work from the
 * pointer libcurl passes them instead: a record with a read position, and an open file.
 */
#include "callbacks.h"

#include "state.h"
#include "stems.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Room for n more bytes and a terminator, growing the buffer geometrically so that a
// body arriving in many chunks is copied a bounded number of times.
bool Reserve(CurlPackageData *data, size_t n) noexcept {
  // Keeps the sum on the next line from wrapping round. For an empty buffer and 40000 bytes,
  // needed is 40001 and the capacity goes 16384, 32768, 65536; near the top of size_t, doubling
  // gives way to the exact need.
  if (n > SIZE_MAX - data->outstem_length - 1) return false;
  size_t needed = data->outstem_length + n + 1;
  if (needed <= data->outstem_capacity) return true;
  size_t capacity = data->outstem_capacity ? data->outstem_capacity : 16384;
  while (capacity < needed) capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated,
  // and the caller still has to free it.
  auto *grown = static_cast<char *>(std::realloc(data->outstem_buffer, capacity));
  if (!grown) return false;
  data->outstem_buffer = grown;
  data->outstem_capacity = capacity;
  return true;
}

// Resets length and capacity along with the pointer, so that a later Reserve starts from an empty
// buffer rather than trusting a stale capacity.
void DiscardBody(CurlPackageData *data) noexcept {
  std::free(data->outstem_buffer);
  data->outstem_buffer = nullptr;
  data->outstem_length = 0;
  data->outstem_capacity = 0;
}

// The data carries its own line end; written by its size, so a zero byte cannot cut it.
void WriteTextRecord(FILE *file, const char *format, char marker, const char *data, size_t size) noexcept {
  std::fprintf(file, format, marker);
  std::fwrite(data, 1, size, file);
}

void WriteSslRecord(FILE *file, const char *label, const char *data, size_t size) noexcept {
  std::fputs(label, file);
  // The signed cast makes bytes from 128 up negative, so they become dots along with the control
  // characters: 'A' (65) is kept, 10 and 0xE9 (-23) are not.
  for (size_t i = 0; i < size; ++i) std::fputc(static_cast<signed char>(data[i]) > 31 ? data[i] : '.', file);
  std::fputc('\n', file);
}

}  // namespace

size_t outstem_write_function(char *chunk, size_t size, size_t count, void *) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd || (count && size > SIZE_MAX / count)) return 0;
  const size_t n = size * count;
  RxTraceInternal(gd, "outstem_write_function", "Size of chunk to write: %ld", static_cast<long>(n));
  CurlPackageData *data = PackageData(gd);
  long returned = static_cast<long>(n);
  // Data for an output stem that a transfer has already completed is not kept.
  if (data->outstem_row) {
    if (Reserve(data, n)) {
      std::memcpy(data->outstem_buffer + data->outstem_length, chunk, n);
      data->outstem_length += n;
      data->outstem_buffer[data->outstem_length] = '\0';
    } else {
      // A body with a hole in it is worth nothing, so what was gathered goes too. The -1 becomes
      // the largest size_t, which differs from n and makes libcurl stop with a write error.
      DiscardBody(data);
      returned = -1;
    }
  }
  RxTraceInternal(gd, "outstem_write_function", "Returned with: %ld", returned);
  return static_cast<size_t>(returned);
}

size_t headerstem_write_function(char *line, size_t size, size_t count, void *) noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd || (count && size > SIZE_MAX / count)) return 0;
  const size_t n = size * count;
  CurlPackageData *data = PackageData(gd);
  if (!data->headerstem_row) return n;
  // The line without its ending: CR LF, or a bare LF from a server that sends only that.
  size_t length = n;
  // "A: b" with CR LF has n = 6 and shrinks to 5, then 4. A CR is dropped only after an LF was, so
  // one that ends the data by itself is kept. The blank line closing the headers becomes an empty
  // element.
  if (length && line[length - 1] == '\n') --length;
  if (length && line[length - 1] == '\r' && length == n - 1) --length;
  StemElements(PendingStem(gd, data->headerstem_row)).Set(gd, ++data->headerstem_count, line, length);
  return n;
}

// Here length is what remains, not the total. Ten bytes read through a 4-byte buffer go out as 4,
// 4 and 2, with position moving to 4, 8 and 10; the next call returns 0, which libcurl takes as
// the end of the upload.
size_t stem_read_function(char *buffer, size_t size, size_t count, void *userdata) noexcept {
  auto *record = static_cast<InStemData *>(userdata);
  if (!record || record->length == 0) {
    if (record) RxTraceInternal(record->owner, "stem_read_function", "Complete!");
    return 0;
  }
  const size_t requested = count && size > SIZE_MAX / count ? SIZE_MAX : size * count;
  const size_t copied = requested < record->length ? requested : record->length;
  RxTraceInternal(record->owner, "stem_read_function", "Requested size: %ld Remaining: %ld Returning count: %ld",
                  static_cast<long>(requested), static_cast<long>(record->length), static_cast<long>(copied));
  std::memcpy(buffer, record->data + record->position, copied);
  record->length -= copied;
  record->position += copied;
  return copied;
}

int debug_function(CURL *, curl_infotype type, char *data, size_t size, void *userdata) noexcept {
  auto *file = static_cast<FILE *>(userdata);
  if (!file) return 0;
  switch (type) {
    case CURLINFO_TEXT:
      WriteTextRecord(file, "text: %c ", '*', data, size);
      break;
    case CURLINFO_HEADER_IN:
      WriteTextRecord(file, "header_in: %c ", '<', data, size);
      break;
    case CURLINFO_HEADER_OUT:
      WriteTextRecord(file, "header_out:%c ", '>', data, size);
      break;
    case CURLINFO_SSL_DATA_IN:
      WriteSslRecord(file, "ssl_data_in: ", data, size);
      break;
    case CURLINFO_SSL_DATA_OUT:
      WriteSslRecord(file, "ssl_data_out: ", data, size);
      break;
    // Body data, in and out, lands here and is not written.
    default:
      break;
  }
  return 0;
}
