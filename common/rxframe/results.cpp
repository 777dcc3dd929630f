// Results handed back to the interpreter in its result RXSTRING. Short results go into
// the buffer the interpreter supplies; longer ones into a block it takes over and frees.
#include "platform.h"
#include "redact.h"
#include "rxframe.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstring>

namespace {

// Holds the "%f" text of any finite double: 309 integer digits, sign, point, six decimals.
constexpr size_t kNumericTextSize = 400;
// A hexadecimal dump shows at most this many bytes of the result.
constexpr size_t kHexShownBytes = 100;

FILE *VerboseStream(const GlobalData *gd) noexcept {
  return gd && (gd->run_flags & RUNFLAG_VERBOSE) ? gd->trace_stream : nullptr;
}

int PrintLength(size_t length) noexcept { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

// The interpreter's buffer is used only as far as both its stated size and the default size allow.
int StoreResult(GlobalData *gd, PRXSTRING result, const void *data, size_t length) noexcept {
  size_t capacity = result->strptr ? std::min<size_t>(result->strlength, RXFRAME_AUTOBUFLEN) : 0;
  char *target = result->strptr;
  if (!target || length > capacity) {
    target = length < SIZE_MAX ? static_cast<char *>(platform::AllocInterpreterBlock(length + 1)) : nullptr;
    if (!target) {
      RxWriteLine(gd, gd ? gd->trace_stream : stderr, "Unable to allocate %ld bytes for return data",
                  static_cast<long>(length));
      return 1;
    }
  }
  // memmove: a caller may hand back text that already sits in the result.
  if (length) std::memmove(target, data, length);
  result->strptr = target;
  result->strlength = length;
  return 0;
}

void WriteValueExit(GlobalData *gd, const char *shown, size_t shown_length, size_t length) noexcept {
  if (FILE *stream = VerboseStream(gd)) {
    std::fprintf(stream, "++ Exit %s with value \"%.*s\" Length: %ld\r\n", gd->current_function,
                 PrintLength(shown_length), shown, static_cast<long>(length));
    std::fflush(stream);
  }
}

// Numeric and pointer results: formatted locally so that no text, however long, can
// overrun the interpreter's buffer; a text that does not fit goes out as a block.
int ReturnFormatted(GlobalData *gd, PRXSTRING result, const char *format, ...) noexcept RXFRAME_PRINTF(3, 4);

int ReturnFormatted(GlobalData *gd, PRXSTRING result, const char *format, ...) noexcept {
  char text[kNumericTextSize];
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t length = written < 0 ? 0 : std::min<size_t>(static_cast<size_t>(written), sizeof text - 1);
  if (StoreResult(gd, result, text, length) != 0) return 1;
  WriteValueExit(gd, text, length, length);
  return 0;
}

// Whole numbers in decimal, the text "%d" and its kin write, made without a format:
// the handle and code results of most calls are numbers.
template <typename Integer>
int ReturnInteger(GlobalData *gd, PRXSTRING result, Integer value) noexcept {
  char text[24];
  const auto length = static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
  if (StoreResult(gd, result, text, length) != 0) return 1;
  WriteValueExit(gd, text, length, length);
  return 0;
}

void TraceDataEntry(GlobalData *gd, const char *operation, PRXSTRING result, const char *data, size_t length,
                    int release) noexcept {
  if (!gd || !(gd->run_flags & RUNFLAG_INTERNAL)) return;
  const RxShownText shown(data, length);
  RxTraceInternal(gd, operation, "%p,\"%.*s\" Length: %d Free: %d", static_cast<void *>(result),
                  PrintLength(shown.size()), shown.data(), static_cast<int>(length), release);
}

const char *ResultText(const RXSTRING *result) noexcept { return result->strptr ? result->strptr : ""; }

}  // namespace

int RxReturn(GlobalData *gd, PRXSTRING result) noexcept {
  size_t length = RXSTRLEN(*result);
  const RxShownText shown(ResultText(result), length);
  RxTraceInternal(gd, "RxReturn", "%p,%.*s", static_cast<void *>(result), PrintLength(shown.size()), shown.data());
  WriteValueExit(gd, shown.data(), shown.size(), length);
  return 0;
}

int RxReturnHex(GlobalData *gd, PRXSTRING result) noexcept {
  if (!gd || !(gd->run_flags & (RUNFLAG_VERBOSE | RUNFLAG_INTERNAL))) return 0;
  char dump[kHexShownBytes * 2 + sizeof "..."] = "";
  size_t length = RXSTRLEN(*result);
  size_t shown = std::min(length, kHexShownBytes);
  for (size_t i = 0; i < shown; ++i)
    std::snprintf(dump + 2 * i, 3, "%2.2X", static_cast<unsigned char>(result->strptr[i]));
  size_t dump_length = 2 * shown;
  if (length > kHexShownBytes) {
    std::memcpy(dump + dump_length, "...", sizeof "...");
    dump_length += sizeof "..." - 1;
  }
  RxTraceInternal(gd, "RxReturnHex", "%p,%s", static_cast<void *>(result), dump);
  WriteValueExit(gd, dump, dump_length, length);
  return 0;
}

int RxReturnNumber(GlobalData *gd, PRXSTRING result, long value) noexcept {
  RxTraceInternal(gd, "RxReturnNumber", "%p,%ld", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnUnsignedNumber(GlobalData *gd, PRXSTRING result, unsigned long value) noexcept {
  RxTraceInternal(gd, "RxReturnUnsignedNumber", "%p,%lu", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnLongLong(GlobalData *gd, PRXSTRING result, int32_t value) noexcept {
  // The described entry line: the result's address as a 32-bit hexadecimal number, and a
  // 32-bit value whatever the name says.
  RxTraceInternal(gd, "RxReturnLongLong", "%x,%ld", static_cast<unsigned>(reinterpret_cast<uintptr_t>(result)),
                  static_cast<long>(value));
  return ReturnInteger(gd, result, static_cast<long>(value));
}

// The unsigned fixed-width operations trace under the names of their signed partners.
int RxReturnINT8(GlobalData *gd, PRXSTRING result, int8_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT8", "%p,%d", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnUINT8(GlobalData *gd, PRXSTRING result, uint8_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT8", "%p,%u", static_cast<void *>(result), static_cast<unsigned>(value));
  return ReturnInteger(gd, result, static_cast<unsigned>(value));
}

int RxReturnINT16(GlobalData *gd, PRXSTRING result, int16_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT16", "%p,%d", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnUINT16(GlobalData *gd, PRXSTRING result, uint16_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT16", "%p,%u", static_cast<void *>(result), static_cast<unsigned>(value));
  return ReturnInteger(gd, result, static_cast<unsigned>(value));
}

int RxReturnINT32(GlobalData *gd, PRXSTRING result, int32_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT32", "%p,%d", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnUINT32(GlobalData *gd, PRXSTRING result, uint32_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT32", "%p,%u", static_cast<void *>(result), value);
  return ReturnInteger(gd, result, value);
}

int RxReturnINT64(GlobalData *gd, PRXSTRING result, int64_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT64", "%p,%lld", static_cast<void *>(result), static_cast<long long>(value));
  return ReturnInteger(gd, result, static_cast<long long>(value));
}

int RxReturnUINT64(GlobalData *gd, PRXSTRING result, uint64_t value) noexcept {
  RxTraceInternal(gd, "RxReturnINT64", "%p,%llu", static_cast<void *>(result), static_cast<unsigned long long>(value));
  return ReturnInteger(gd, result, static_cast<unsigned long long>(value));
}

int RxReturnDouble(GlobalData *gd, PRXSTRING result, double value) noexcept {
  RxTraceInternal(gd, "RxReturnDouble", "%p,%f", static_cast<void *>(result), value);
  return ReturnFormatted(gd, result, "%f", value);
}

int RxReturnFloat(GlobalData *gd, PRXSTRING result, float value) noexcept {
  RxTraceInternal(gd, "RxReturnFloat", "%p,%f", static_cast<void *>(result), static_cast<double>(value));
  return ReturnFormatted(gd, result, "%f", static_cast<double>(value));
}

int RxReturnPointer(GlobalData *gd, PRXSTRING result, const void *value) noexcept {
  RxTraceInternal(gd, "RxReturnPointer", "%p,%p", static_cast<void *>(result), value);
  if (!value) return ReturnFormatted(gd, result, "%s", "");
  // The whole address in unsigned decimal, so that RxStrToPointer reads back the same pointer.
  return ReturnInteger(gd, result, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
}

int RxReturnString(GlobalData *gd, PRXSTRING result, const char *text) noexcept {
  // With the release flag 0 the text is only read, never written or released.
  return RxReturnStringAndFree(gd, result, const_cast<char *>(text), 0);
}

int RxReturnStringAndFree(GlobalData *gd, PRXSTRING result, char *text, int release) noexcept {
  return RxReturnStringAndFree(gd, result, text, text ? std::strlen(text) : 0, release);
}

int RxReturnStringAndFree(GlobalData *gd, PRXSTRING result, char *text, size_t length, int release) noexcept {
  TraceDataEntry(gd, "RxReturnStringAndFree", result, text, length, release);
  return RxReturnDataAndFree(gd, result, text, length, release);
}

int RxReturnDataAndFree(GlobalData *gd, PRXSTRING result, void *data, size_t length, int release) noexcept {
  TraceDataEntry(gd, "RxReturnDataAndFree", result, static_cast<const char *>(data), length, release);
  int rc = StoreResult(gd, result, data, length);
  if (FILE *stream = rc == 0 ? VerboseStream(gd) : nullptr) {
    std::fprintf(stream, "++ Exit %s with length: %ld: Data: \r\n", gd->current_function, static_cast<long>(length));
    std::fflush(stream);
  }
  // The flag hands the block over, so it goes even when no result could be made of it.
  if (release) platform::FreeInterpreterBlock(data);
  return rc;
}
