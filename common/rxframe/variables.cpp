// Access to the calling program's variables through the interpreter's variable pool:
// one direct request at a time, names in upper case, fetched values copied into
// tracked blocks of the thread's record.
#include "platform.h"
#include "redact.h"
#include "rxframe.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Joins a name and an optional number into one variable name, asks the interpreter for it, and
// turns the answer into a copied string, a number or an array. Fetches that let the interpreter
// allocate the value go through FetchValue, and its callers free that block once they have copied
// or parsed it. The stem-to-array functions read element 0 as the count first, then elements 1 up
// to that count. SetRexxVariable and DropRexxVariable upper-case the name in the caller's own
// buffer. A suffix of kNoSuffix leaves the name alone, while 0 is a real suffix.
constexpr int kNoSuffix = -1;
// How much of a name and value the "*DEBUG*" lines of setting and dropping show.
constexpr size_t kSetShown = 149;
constexpr size_t kDropShown = 49;

// Changes only ASCII a to z, in place and byte by byte, so the locale has no effect and other
// bytes keep their values.
void UpperCase(char *text, size_t length) noexcept {
  for (size_t i = 0; i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

// Gives an int because the precision of %.*s takes one. With a limit of 149, a length of 200 gives
// 149 and a length of 20 gives 20.
int Shown(size_t length, size_t limit) noexcept { return static_cast<int>(length < limit ? length : limit); }

// The pool's return codes are bits that can be combined, but the switch compares whole values, so
// a combined code gets the default text.
const char *PoolResultText(ULONG rc) noexcept {
  switch (rc) {
    case RXSHV_TRUNC: return "Name of Value truncated";
    case RXSHV_BADN: return "Invalid variable name";
    case RXSHV_MEMFL: return "Memory problem; probably none";
    case RXSHV_BADF: return "Invalid function code";
    case RXSHV_NOAVL: return "Interface not available";
    default: return "Unknown error with RexxVariablePool()";
  }
}

// A variable name with an optional decimal suffix, upper-cased, held locally when short.
class ComposedName {
 public:
  // Turns "item." with suffix 12 into "ITEM.12", length 5 + 2 = 7. The name needs no NUL, since
  // length bounds the copy. When malloc fails, text() is null although length() is set, so users
  // must test text() first.
  ComposedName(const char *name, size_t length, int suffix) noexcept {
    // The longest int, -2147483648, takes 11 characters and a NUL.
    char digits[16] = "";
    size_t digit_count =
        suffix == kNoSuffix ? 0 : static_cast<size_t>(std::snprintf(digits, sizeof digits, "%d", suffix));
    length_ = length + digit_count;
    // The strict comparison leaves room for the NUL: a length of 255 still fits in local_, and 256
    // goes to the heap.
    text_ = length_ < sizeof local_ ? local_ : static_cast<char *>(std::malloc(length_ + 1));
    if (!text_) return;
    std::memcpy(text_, name, length);
    std::memcpy(text_ + length, digits, digit_count);
    text_[length_] = '\0';
    // A direct request takes the name as it stands, so a lower-case one would miss the variable
    // that the program knows in upper case.
    UpperCase(text_, length_);
  }
  ~ComposedName() {
    if (text_ != local_) std::free(text_);
  }
  // A member-by-member copy would point into the other object's local_ or free the same heap block
  // twice.
  ComposedName(const ComposedName &) = delete;
  ComposedName &operator=(const ComposedName &) = delete;

  const char *text() const noexcept { return text_; }
  size_t length() const noexcept { return length_; }

 private:
  char local_[256];
  char *text_ = nullptr;
  size_t length_ = 0;
};

// Fetches the composed variable; on 0 the interpreter's NUL-terminated block is in
// *value and belongs to the caller.
ULONG FetchValue(const ComposedName &name, RXSTRING *value) noexcept {
  *value = {0, nullptr};
  if (!name.text()) return RXSHV_MEMFL;
  SHVBLOCK request{};
  request.shvname = {name.length(), const_cast<char *>(name.text())};
  request.shvnamelen = name.length();
  request.shvcode = RXSHV_FETCH;
  // shvvalue is still zeroed here, which tells the interpreter to allocate the value itself.
  ULONG rc = RexxVariablePool(&request);
  *value = request.shvvalue;
  // An unset variable gives the nonzero RXSHV_NEWV, so callers see a failure and not a value equal
  // to the variable's own name.
  if (rc != 0) {
    // The interpreter allocates a value (the variable's name) even for an unset variable.
    platform::FreeInterpreterBlock(value->strptr);
    *value = {0, nullptr};
  }
  return rc;
}

// Declared apart from its definition because GCC does not accept an attribute after the parameter
// list of a definition. The attribute lets the compiler check the arguments against the format.
void WriteExitLine(GlobalData *gd, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));

void WriteExitLine(GlobalData *gd, const char *format, ...) noexcept {
  if (!(gd->run_flags & RUNFLAG_VERBOSE) || !gd->trace_stream) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(gd->trace_stream, format, args);
  va_end(args);
  std::fputs("\r\n", gd->trace_stream);
  std::fflush(gd->trace_stream);
}

// Returns null when the fetch fails. When only the allocation fails it still returns value, but
// with a null strptr, so a caller must test both.
RXSTRING *FetchCopy(GlobalData *gd, const char *name, size_t name_length, RXSTRING *value, int suffix) noexcept {
  RxTraceInternal(gd, "GetRexxVariable", "%.*s,%p,%d", static_cast<int>(name_length), name, static_cast<void *>(value),
                  suffix);
  RXSTRING fetched;
  // The temporary name lives until the end of the whole condition, so its text stays valid during
  // the pool call.
  if (FetchValue(ComposedName(name, name_length, suffix), &fetched) != 0) {
    WriteExitLine(gd, ">>>> Exit GetRexxVariable  with value (null)");
    return nullptr;
  }
  value->strptr = static_cast<char *>(gd->allocate(gd, fetched.strlength + 1));
  if (value->strptr) {
    std::memcpy(value->strptr, fetched.strptr, fetched.strlength);
    value->strptr[fetched.strlength] = '\0';
    value->strlength = fetched.strlength;
  }
  // Shows the interpreter's block and not the copy, so this must come before the block is freed.
  if (gd->run_flags & RUNFLAG_VERBOSE) {
    const RxShownText shown(fetched.strptr, fetched.strlength);
    WriteExitLine(gd, ">>>> Exit GetRexxVariable with value \"%.*s\" Length: %ld", shown.length(), shown.data(),
                  static_cast<long>(fetched.strlength));
  }
  platform::FreeInterpreterBlock(fetched.strptr);
  return value;
}

// A stem count: optional "+", decimal digits (none reads as 0), no more than the limit.
bool ParseCount(const RXSTRING &text, long *count) noexcept {
  // "+12" starts at index 1 and reads 1, then 12. A minus sign or a blank fails the digit test
  // below.
  size_t i = text.strlength && text.strptr[0] == '+' ? 1 : 0;
  long value = 0;
  for (; i < text.strlength; ++i) {
    const char c = text.strptr[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so a long row of digits is refused early instead of growing until
    // it overflows.
    if (value > RXFRAME_MAX_STEM_COUNT) return false;
  }
  *count = value;
  return true;
}

// Fetches a variable as a number with parse(fetched, &number), traced as the number
// fetch of the described interface; false when it is unset or not such a number.
template <typename Number, typename Parse>
bool FetchNumber(GlobalData *gd, const char *name, size_t name_length, const void *target, int suffix, Number *value,
                 Parse parse) noexcept {
  // target is used only for this trace line; the number itself goes to value.
  RxTraceInternal(gd, "GetRexxVariableNumber", "%.*s,%p,%d", static_cast<int>(name_length), name, target, suffix);
  RXSTRING fetched;
  Number number = 0;
  bool ok = FetchValue(ComposedName(name, name_length, suffix), &fetched) == 0;
  if (ok) {
    // The text must be parsed before its block is freed, and the block is freed whether or not
    // parsing succeeds.
    ok = parse(fetched, &number);
    platform::FreeInterpreterBlock(fetched.strptr);
  }
  // The exit lines name a function that does not exist and the first has a double
  // blank: both as described.
  if (!ok) {
    WriteExitLine(gd, ">>>> Exit GetRexxVariableInteger  with value (null)");
    return false;
  }
  *value = number;
  WriteExitLine(gd, ">>>> Exit GetRexxVariableInteger with value \"%ld\"", static_cast<long>(number));
  return true;
}

int *FetchNumber(GlobalData *gd, const char *name, size_t name_length, int *value, int suffix) noexcept {
  // Parsing goes into a local, so *value keeps its old content when null is returned.
  int32_t number = 0;
  auto parse = [gd](const RXSTRING &text, int32_t *parsed) { return RxStrToInt(gd, &text, parsed) == 0; };
  if (!FetchNumber(gd, name, name_length, value, suffix, &number, parse)) return nullptr;
  *value = number;
  return value;
}

bool IsStemName(const RXSTRING *stem) noexcept { return stem && RxIsStemName(*stem); }

// Reads the count of a stem and allocates an array for its elements; -1 on failure.
template <typename Element>
int StemArray(GlobalData *gd, const RXSTRING *stem, Element **array) noexcept {
  int count = 0;
  // Suffix 0 names the element that holds the count, such as ITEM.0 for the stem ITEM.
  if (!FetchNumber(gd, stem->strptr, stem->strlength, &count, 0) || count < 0) return -1;
  *array = nullptr;
  // An empty stem is a success with a null array, and no block is asked for.
  if (count == 0) return 0;
  // Keeps the multiplication below from wrapping round, which would give an array too short for
  // the loops that fill it.
  if (static_cast<size_t>(count) > std::numeric_limits<size_t>::max() / sizeof(Element)) return -1;
  *array = static_cast<Element *>(gd->allocate(gd, sizeof(Element) * static_cast<size_t>(count)));
  return *array ? count : -1;
}

// Elements count from 1 and the array from 0, so ITEM.1 goes to elements[0]. One element that is
// unset or not a number fails the whole call, and *array is assigned only after the last element
// is read. A count of 0 or -1 skips the loop.
template <typename Element>
int StemToNumberArray(GlobalData *gd, const RXSTRING *stem, Element **array) noexcept {
  if (!IsStemName(stem)) return -1;
  Element *elements = nullptr;
  int count = StemArray(gd, stem, &elements);
  for (int i = 1; i <= count; ++i) {
    int number = 0;
    if (!FetchNumber(gd, stem->strptr, stem->strlength, &number, i)) return -1;
    elements[i - 1] = static_cast<Element>(number);
  }
  if (count >= 0) *array = elements;
  return count;
}

}  // namespace

// name must be writable, and the caller finds it upper-cased afterwards.
int SetRexxVariable(GlobalData *gd, char *name, size_t name_length, const char *value, size_t value_length) noexcept {
  UpperCase(name, name_length);
  return SetUpperCaseRexxVariable(gd, name, name_length, value, value_length);
}

// Uses the name as given, without upper-casing it. Returns 0 when the pool accepts the value and 1
// otherwise.
int SetTracedRexxVariable(GlobalData *gd, const char *name, size_t name_length, const char *value,
                          size_t value_length) noexcept {
  // Values can hold URLs with passwords; the masked form is made only when a line shows it.
  const RxShownText shown(value, value_length);
  // The last number is the real length of the value, which can differ from that of the masked
  // text.
  RxTraceInternal(gd, "SetRexxVariable", "\"%.*s\",%d,\"%.*s\",%d", static_cast<int>(name_length), name,
                  static_cast<int>(name_length), shown.length(), shown.data(), static_cast<int>(value_length));
  const bool debug = gd->run_flags & RUNFLAG_DEBUG;
  const int shown_name = Shown(name_length, kSetShown);
  const int shown_value = Shown(shown.size(), kSetShown);
  if (debug)
    RxWriteLine(gd, gd->trace_stream, "*DEBUG* Setting variable \"%.*s\" to \"%.*s\".", shown_name, name, shown_value,
                shown.data());
  const ULONG rc = RxSetInPool(name, name_length, value, value_length);
  if (rc == 0) {
    if (debug)
      RxWriteLine(gd, gd->trace_stream, "*DEBUG* NOError Setting variable \"%.*s\" to \"%.*s\". %s.", shown_name, name,
                  shown_value, shown.data(), "OK");
    return 0;
  }
  if (debug)
    RxWriteLine(gd, gd->trace_stream, "*DEBUG* Error Setting variable \"%.*s\" to \"%.*s\". %s.", shown_name, name,
                shown_value, shown.data(), PoolResultText(rc));
  return 1;
}

int SetRexxVariableNumber(GlobalData *gd, const RXSTRING *name, long value) noexcept {
  // A null or empty name sets nothing and still counts as success.
  if (!name || !name->strptr || name->strlength == 0) return 0;
  // SetRexxVariable upper-cases in place, so it gets a private copy and the caller's name stays
  // unchanged.
  char *copy = static_cast<char *>(std::malloc(name->strlength + 1));
  if (!copy) return -1;
  std::memcpy(copy, name->strptr, name->strlength);
  copy[name->strlength] = '\0';
  char text[32];
  int length = std::snprintf(text, sizeof text, "%ld", value);
  int rc = SetRexxVariable(gd, copy, name->strlength, text, static_cast<size_t>(length));
  std::free(copy);
  return rc ? -1 : 0;
}

RXSTRING *GetRexxVariable(GlobalData *gd, const char *name, RXSTRING *value, int suffix) noexcept {
  return FetchCopy(gd, name, std::strlen(name), value, suffix);
}

RXSTRING *GetRexxVariable(GlobalData *gd, const char *name, size_t length, RXSTRING *value, int suffix) noexcept {
  return FetchCopy(gd, name, length, value, suffix);
}

// Hands the caller's buffer to the interpreter, so there is no block to free afterwards. Success
// returns the length of the value, which is 0 for an empty one.
long long FetchRexxVariableInto(GlobalData *gd, const char *name, size_t length, int suffix, char *buffer,
                                size_t capacity) noexcept {
  RxTraceInternal(gd, "FetchRexxVariableInto", "%.*s,%d,%zu", static_cast<int>(length), name, suffix, capacity);
  const ComposedName composed(name, length, suffix);
  if (!composed.text()) return RXFRAME_FETCH_UNSET;
  SHVBLOCK request{};
  request.shvname = {composed.length(), const_cast<char *>(composed.text())};
  request.shvnamelen = composed.length();
  request.shvvalue = {capacity, buffer};
  request.shvvaluelen = capacity;
  request.shvcode = RXSHV_FETCH;
  const ULONG rc = RexxVariablePool(&request);
  // Truncation is nonzero too, so it is tested first; otherwise a value longer than capacity would
  // be reported as unset.
  if (rc == RXSHV_TRUNC) return RXFRAME_FETCH_LONGER;
  if (rc != 0) return RXFRAME_FETCH_UNSET;
  return static_cast<long long>(request.shvvalue.strlength);
}

int *GetRexxVariableNumber(GlobalData *gd, const char *name, int *value, int suffix) noexcept {
  return FetchNumber(gd, name, std::strlen(name), value, suffix);
}

// Tells two failures apart: 1 when the fetch fails, -1 when the text is refused as a number.
// *value is written only when 0 is returned.
int GetRexxVariableULong(GlobalData *gd, const char *name, unsigned long *value, int suffix) noexcept {
  RxTraceInternal(gd, "GetRexxVariableULong", "%s,%p,%d", name, static_cast<void *>(value), suffix);
  RXSTRING fetched;
  int rc = 1;
  uint32_t number = 0;
  if (FetchValue(ComposedName(name, std::strlen(name), suffix), &fetched) == 0) {
    rc = RxStrToULong(gd, &fetched, &number) == 0 ? 0 : -1;
    platform::FreeInterpreterBlock(fetched.strptr);
  }
  if (rc != 0) {
    WriteExitLine(gd, ">>>> Exit GetRexxVariableULong with rc: %d: value (null)", rc);
    return rc;
  }
  *value = number;
  WriteExitLine(gd, ">>>> Exit GetRexxVariableULong with rc: %d: value \"%lu\"", rc, *value);
  return 0;
}

long GetRexxStemCount(GlobalData *gd, const char *stem, size_t length) noexcept {
  long count = -1;
  // The first &count is only traced and the second receives the number; text that ParseCount
  // refuses gives -1.
  return FetchNumber(gd, stem, length, &count, 0, &count, ParseCount) ? count : -1;
}

int DropRexxVariable(GlobalData *gd, char *name, size_t name_length) noexcept {
  UpperCase(name, name_length);
  RxTraceInternal(gd, "DropRexxVariable", "\"%.*s\",%d", static_cast<int>(name_length), name,
                  static_cast<int>(name_length));
  const bool debug = gd->run_flags & RUNFLAG_DEBUG;
  const int shown_name = Shown(name_length, kDropShown);
  if (debug) RxWriteLine(gd, gd->trace_stream, "*DEBUG* Dropping variable \"%.*s\".", shown_name, name);
  SHVBLOCK request{};
  request.shvname = {name_length, name};
  request.shvnamelen = name_length;
  request.shvcode = RXSHV_DROPV;
  ULONG rc = RexxVariablePool(&request);
  if (rc == 0) return 0;
  if (debug)
    RxWriteLine(gd, gd->trace_stream, "*DEBUG* Error Dropping variable \"%.*s\". %s.", shown_name, name,
                PoolResultText(rc));
  return 1;
}

// With ITEM.0 = 2 it copies ITEM.1 and ITEM.2 into elements[0] and elements[1] and returns 2.
// *array is left alone on failure and becomes null for an empty stem.
int RxStemToStringArray(GlobalData *gd, const RXSTRING *stem, char ***array) noexcept {
  if (!IsStemName(stem)) {
    RxTraceError(gd, gd->current_function, "*ERROR* Invalid stem value of \"%.*s\" in call to \"%s\".",
                 stem && stem->strptr ? static_cast<int>(stem->strlength) : 0, stem && stem->strptr ? stem->strptr : "",
                 gd->current_function);
    return -1;
  }
  char **elements = nullptr;
  int count = StemArray(gd, stem, &elements);
  for (int i = 1; i <= count; ++i) {
    RXSTRING element{0, nullptr};
    // The second test catches a value that was fetched but could not be copied.
    if (!FetchCopy(gd, stem->strptr, stem->strlength, &element, i) || !element.strptr) return -1;
    elements[i - 1] = element.strptr;
  }
  if (count >= 0) *array = elements;
  return count;
}

int RxStemToIntArray(GlobalData *gd, const RXSTRING *stem, int **array) noexcept {
  return StemToNumberArray(gd, stem, array);
}

int RxStemToShortArray(GlobalData *gd, const RXSTRING *stem, int16_t **array) noexcept {
  return StemToNumberArray(gd, stem, array);
}
