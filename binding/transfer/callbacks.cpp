/*
 * These functions run inside libcurl's transfer loop and move bytes between libcurl and the
 * Transfer passed as userdata. Received data go to a gathered string, a file, stem elements or the
 * program's routines; uploads are drawn from the joined string, a file or a routine. The returned
 * count steers libcurl: a write function that returns anything but the bytes it was handed
 * normally ends the transfer. The gathered body, the header line count and the upload position
 * live in the Transfer, so successive calls continue where the last one stopped.
 */
#include "callbacks.h"

#include "stems.h"
#include "transfer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The bytes libcurl hands over, or nullopt-like SIZE_MAX when size * count overflows.
constexpr size_t kOverflow = SIZE_MAX;
// count is tested first, so the division never meets zero. With size 2 and count SIZE_MAX the
// quotient is 1, and 2 > 1 gives kOverflow; with size 1 the product still fits.
size_t Bytes(size_t size, size_t count) noexcept { return count && size > SIZE_MAX / count ? kOverflow : size * count; }

Transfer *Of(void *userdata) noexcept { return static_cast<Transfer *>(userdata); }

// The data carries its own line end; written by its size, so a zero byte cannot cut it.
void WriteTextRecord(FILE *file, const char *format, char marker, const char *data, size_t size) noexcept {
  // The marker fills the format's %c, so "text: %c " with '*' begins the record as "text: * ".
  std::fprintf(file, format, marker);
  std::fwrite(data, 1, size, file);
}

void WriteSslRecord(FILE *file, const char *label, const char *data, size_t size) noexcept {
  std::fputs(label, file);
  // The signed cast makes bytes from 128 up negative, so they become dots just as control bytes
  // do: 0x41 stays 'A', while 0x0A and 0xE9 (-23) print as '.'. No line feed gets through, which
  // keeps a record on one line.
  for (size_t i = 0; i < size; ++i) std::fputc(static_cast<signed char>(data[i]) > 31 ? data[i] : '.', file);
  std::fputc('\n', file);
}

}  // namespace

size_t outstem_write_function(char *chunk, size_t size, size_t count, void *userdata) noexcept {
  Transfer *transfer = Of(userdata);
  const size_t n = Bytes(size, count);
  if (n == kOverflow) return 0;
  GlobalData *gd = transfer->gd();
  RxTraceInternal(gd, "outstem_write_function", "Size of chunk to write: %ld", static_cast<long>(n));
  std::string &gathered = transfer->body().data;
  long returned = static_cast<long>(n);
  // The limit is asked before the append, so a refused chunk adds nothing to the string, and the 0
  // returned stops the transfer.
  if (!transfer->MayGather(gathered.size(), n)) {
    returned = 0;
  } else {
    try {
      gathered.append(chunk, n);
    } catch (const std::bad_alloc &) {
      // Swapping with an empty string gives the memory back at once, where clear() could keep the
      // capacity. The -1 becomes SIZE_MAX in the final cast, which cannot equal n, so libcurl
      // stops.
      std::string().swap(gathered);
      returned = -1;
    }
  }
  RxTraceInternal(gd, "outstem_write_function", "Returned with: %ld", returned);
  return static_cast<size_t>(returned);
}

size_t outfile_write_function(char *data, size_t size, size_t count, void *userdata) noexcept {
  const size_t n = Bytes(size, count);
  // The file's own count goes back to libcurl, so a short write ends the transfer.
  return n == kOverflow ? 0 : Of(userdata)->body().file.Write(data, n);
}

size_t headerstem_write_function(char *line, size_t size, size_t count, void *userdata) noexcept {
  Transfer *transfer = Of(userdata);
  const size_t n = Bytes(size, count);
  if (n == kOverflow) return 0;
  // The line without its ending: CR LF, or a bare LF from a server that sends only that.
  size_t length = n;
  if (length && line[length - 1] == '\n') --length;
  // A CR goes only when an LF was taken just before it: "abc\r\n" (n = 5) gives length 3, while
  // "abc\r" keeps all 4 bytes. The blank line that ends the headers gives length 0 and still sets
  // an element.
  if (length && line[length - 1] == '\r' && length == n - 1) --length;
  Stream &header = transfer->header();
  // The count rises before the set, so the first line is element 1 and a failed line still uses up
  // its number. The failure is only noted in lost; n is returned all the same and the transfer
  // goes on.
  if (!StemElements(header.stem).Set(transfer->gd(), ++header.count, line, length)) header.lost = true;
  return n;
}

size_t headerfile_write_function(char *data, size_t size, size_t count, void *userdata) noexcept {
  const size_t n = Bytes(size, count);
  return n == kOverflow ? 0 : Of(userdata)->header().file.Write(data, n);
}

size_t stem_read_function(char *buffer, size_t size, size_t count, void *userdata) noexcept {
  Transfer *transfer = Of(userdata);
  Stream &upload = transfer->upload();
  const size_t remaining = upload.data.size() - upload.position;
  if (remaining == 0) {
    RxTraceInternal(transfer->gd(), "stem_read_function", "Complete!");
    return 0;
  }
  const size_t requested = Bytes(size, count);
  // With 100000 bytes joined, position 65536 and 65536 requested, 34464 remain and are copied; the
  // next call finds 0 remaining and returns 0, libcurl's sign for the end of the upload.
  const size_t copied = requested < remaining ? requested : remaining;
  RxTraceInternal(transfer->gd(), "stem_read_function", "Requested size: %ld Remaining: %ld Returning count: %ld",
                  static_cast<long>(requested), static_cast<long>(remaining), static_cast<long>(copied));
  std::memcpy(buffer, upload.data.data() + upload.position, copied);
  upload.position += copied;
  return copied;
}

size_t file_read_function(char *buffer, size_t size, size_t count, void *userdata) noexcept {
  FILE *file = Of(userdata)->upload().file.get();
  return file ? std::fread(buffer, size, count, file) : 0;
}

int upload_seek_function(void *userdata, curl_off_t offset, int origin) noexcept {
  Transfer *transfer = Of(userdata);
  Stream &upload = transfer->upload();
  // CANTSEEK leaves libcurl free to find another way, such as reading and discarding bytes; FAIL,
  // used below, ends the transfer. The negative test must precede the unsigned comparison further
  // down.
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  // libcurl would otherwise skip a resumed upload's bytes by reading them, where it
  // cannot wait for a routine.
  if (upload.kind == Stream::Kind::Routine)
    return transfer->routines().SeekUpload(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
  if (upload.kind == Stream::Kind::Stem) {
    // An offset equal to the size is allowed: the next read then reports the end. This bound keeps
    // position from passing the size, on which the subtraction in stem_read_function depends.
    if (static_cast<uint64_t>(offset) > upload.data.size()) return CURL_SEEKFUNC_FAIL;
    upload.position = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }
  FILE *file = upload.file.get();
  if (!file) return CURL_SEEKFUNC_CANTSEEK;
  // A successful seek also clears the end-of-file mark, so a file already read to its end can be
  // sent again.
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
}

size_t routine_write_function(char *data, size_t size, size_t count, void *userdata) noexcept {
  const size_t n = Bytes(size, count);
  if (n == kOverflow) return 0;
  Transfer *transfer = Of(userdata);
  RoutineCalls &routines = transfer->routines();
  // MAXFILESIZE holds for what the routine receives, after decoding, as for a stem.
  if (!transfer->MayGather(static_cast<size_t>(routines.body_received()), n)) return 0;
  return routines.Received(false, data, n, n);
}

size_t routine_header_function(char *line, size_t size, size_t count, void *userdata) noexcept {
  const size_t n = Bytes(size, count);
  if (n == kOverflow) return 0;
  size_t length = n;
  if (length && line[length - 1] == '\n') --length;
  if (length && line[length - 1] == '\r' && length == n - 1) --length;
  // Both lengths are passed on: the one without the line end, and n, the count libcurl handed
  // over.
  return Of(userdata)->routines().Received(true, line, length, n);
}

size_t routine_read_function(char *buffer, size_t size, size_t count, void *userdata) noexcept {
  return Of(userdata)->routines().Read(buffer, Bytes(size, count));
}

int routine_progress_function(void *userdata, curl_off_t download_total, curl_off_t downloaded, curl_off_t upload_total,
                              curl_off_t uploaded) noexcept {
  const curl_off_t numbers[4] = {download_total, downloaded, upload_total, uploaded};
  // The result goes to libcurl unchanged, where 0 lets the transfer continue.
  return Of(userdata)->routines().Progress(numbers);
}

int debug_function(CURL *, curl_infotype type, char *data, size_t size, void *userdata) noexcept {
  Transfer *transfer = Of(userdata);
  // A routine takes precedence: when one is set, nothing is written to the error file.
  if (!transfer->routine(Callback::Debug).empty()) {
    transfer->routines().Debug(type, data, size);
    return 0;
  }
  FILE *file = transfer->error_file().get();
  if (!file) return 0;
  switch (type) {
    case CURLINFO_TEXT: WriteTextRecord(file, "text: %c ", '*', data, size); break;
    case CURLINFO_HEADER_IN: WriteTextRecord(file, "header_in: %c ", '<', data, size); break;
    case CURLINFO_HEADER_OUT: WriteTextRecord(file, "header_out:%c ", '>', data, size); break;
    case CURLINFO_SSL_DATA_IN: WriteSslRecord(file, "ssl_data_in: ", data, size); break;
    case CURLINFO_SSL_DATA_OUT: WriteSslRecord(file, "ssl_data_out: ", data, size); break;
    // Body data records, in either direction, fall here and are left out of the error file.
    default: break;
  }
  return 0;
}
