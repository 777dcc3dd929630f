// Call tracing: the entry step and exit trace of every external function, and the
// line writers the rest of the package reports through. Every line ends with CR LF and
// is flushed at once, so a trace survives a crash and interleaves in time order.
#include "platform.h"
#include "redact.h"
#include "rxframe.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// Arguments longer than this are shown cut, followed by " ...".
constexpr size_t kShownArgumentLength = 80;

const char *TextOrEmpty(const char *text) noexcept { return text ? text : ""; }

// The stream a record-bound writer may use: none once termination has closed the trace file.
FILE *RecordStream(const GlobalData *gd, unsigned flag) noexcept {
  return gd && (gd->run_flags & flag) ? gd->trace_stream : nullptr;
}

void WriteFormatted(FILE *stream, const char *format, va_list args) noexcept {
  if (format) std::vfprintf(stream, format, args);
}

void EndLine(FILE *stream) noexcept {
  std::fputs("\r\n", stream);
  std::fflush(stream);
}

void WriteArgument(FILE *stream, long number, const RXSTRING &arg) noexcept {
  if (!arg.strptr) {
    std::fprintf(stream, "++ %3ld: *No Value*\r\n", number);
    return;
  }
  // Copied and terminated so that the shown text never runs past the counted bytes.
  const RxShownText text(arg.strptr, arg.strlength);
  char shown[kShownArgumentLength + 1];
  size_t length = std::min<size_t>(text.size(), kShownArgumentLength);
  std::memcpy(shown, text.data(), length);
  shown[length] = '\0';
  if (text.size() <= kShownArgumentLength)
    std::fprintf(stream, "++ %3ld: \"%s\" Length: %ld\r\n", number, shown, static_cast<long>(arg.strlength));
  else
    std::fprintf(stream, "++ %3ld: \"%s ...\" Length: %ld\r\n", number, shown, static_cast<long>(arg.strlength));
}

}  // namespace

GlobalData *EnterRxFunction(GlobalData *gd, const char *name, ULONG argc, PRXSTRING argv) noexcept {
  int record_was_null = 0;
  if (!gd) {
    gd = GetGlobalData();
    record_was_null = 1;
  }
  if (!gd) return nullptr;
  name = TextOrEmpty(name);
  if (FILE *stream = RecordStream(gd, RUNFLAG_VERBOSE)) {
    std::fputs("++\r\n", stream);
    // GlobalDataDynamic is always 0: a field of the described line that nothing sets.
    std::fprintf(stream, "++ Call %s%s from thread %ld GlobalData: %p GlobalDataNull: %d GlobalDataDynamic: %d\r\n",
                 name, argc ? "" : "()", platform::ThreadId(), static_cast<void *>(gd), record_was_null, 0);
    for (ULONG i = 0; argv && i < argc; ++i) WriteArgument(stream, static_cast<long>(i + 1), argv[i]);
    std::fflush(stream);
  }
  // The field holds one character less than its size; longer names are cut. Callers
  // pass the names of their function tables, so a repeated call copies nothing.
  if (name != gd->current_function_source) {
    constexpr size_t kKept = sizeof gd->current_function - 1;
    const size_t length = strnlen(name, kKept);
    std::memcpy(gd->current_function, name, length);
    gd->current_function[length] = '\0';
    gd->current_function_source = name;
  }
  return gd;
}

long LeaveRxFunction(GlobalData *gd, const char *name, long code) noexcept {
  if (FILE *stream = RecordStream(gd, RUNFLAG_VERBOSE)) {
    std::fputs("++\r\n", stream);
    std::fprintf(stream, "++ Exiting %s() with %ld from thread %ld\r\n", TextOrEmpty(name), code, platform::ThreadId());
    std::fflush(stream);
  }
  return code;
}

void RxTraceCall(GlobalData *gd, const char *name, const char *format, ...) noexcept {
  if (!gd) {
    std::fprintf(stderr, "%s %d GlobalData: NULL\r\n", RXFRAME_SOURCE, __LINE__);
    std::fflush(stderr);
    return;
  }
  FILE *stream = RecordStream(gd, RUNFLAG_VERBOSE);
  if (!stream) return;
  std::fputs(">>\r\n", stream);
  if (name) std::fprintf(stream, ">> Call %s(", name);
  if (format) {
    std::fputs(">> ", stream);
    va_list args;
    va_start(args, format);
    WriteFormatted(stream, format, args);
    va_end(args);
  }
  std::fputs(")", stream);
  EndLine(stream);
}

void RxTraceInternal(GlobalData *gd, const char *name, const char *format, ...) noexcept {
  FILE *stream = gd ? RecordStream(gd, RUNFLAG_INTERNAL) : stderr;
  if (!stream) return;
  std::fprintf(stream, ">>>> Call %s(", TextOrEmpty(name));
  va_list args;
  va_start(args, format);
  WriteFormatted(stream, format, args);
  va_end(args);
  std::fprintf(stream, ") from thread %ld GlobalData: %p", platform::ThreadId(), static_cast<void *>(gd));
  EndLine(stream);
}

void RxTraceError(GlobalData *gd, const char *name, const char *format, ...) noexcept {
  FILE *stream = gd ? gd->trace_stream : stderr;
  if (!stream) return;
  std::fprintf(stream, ">>>> Calling %s(", TextOrEmpty(name));
  va_list args;
  va_start(args, format);
  WriteFormatted(stream, format, args);
  va_end(args);
  std::fprintf(stream, ") from thread %ld", platform::ThreadId());
  EndLine(stream);
}

void RxWriteLine(GlobalData *, FILE *stream, const char *format, ...) noexcept {
  if (!stream) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(stream, format, args);
  va_end(args);
  EndLine(stream);
}
