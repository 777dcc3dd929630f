// CurlSetopt for options whose values the binding builds itself: files opened by name,
// string lists and POST data from stems, the output and header stems, the input stem
// and the legacy form. What is built is kept in the option's slot and, while a handle
// uses it, by that handle too.
#include "callbacks.h"
#include "errors.h"
#include "forms.h"
#include "name_lookup.h"
#include "options.h"
#include "setopt_kinds.h"
#include "state.h"
#include "stems.h"
#include "values.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Rows are found by option name at compile time, so each option's slot index follows the table and
// is not written down here.
constexpr size_t kOutfileRow = OptionRow("OUTFILE");
constexpr size_t kOutstemRow = OptionRow("OUTSTEM");
constexpr size_t kHeaderfileRow = OptionRow("HEADERFILE");
constexpr size_t kHeaderstemRow = OptionRow("HEADERSTEM");
constexpr size_t kInfileRow = OptionRow("INFILE");
constexpr size_t kInstemRow = OptionRow("INSTEM");
constexpr size_t kCookiefileRow = OptionRow("COOKIEFILE");

// The row whose value goes to the same libcurl option and so replaces this one's.
size_t SiblingRow(size_t row) noexcept {
  switch (row) {
    case kOutfileRow: return kOutstemRow;
    case kOutstemRow: return kOutfileRow;
    case kHeaderfileRow: return kHeaderstemRow;
    case kHeaderstemRow: return kHeaderfileRow;
    case kInfileRow: return kInstemRow;
    case kInstemRow: return kInfileRow;
    // A row without a partner maps to itself, so EndUse(SiblingRow(row)) then ends the handle's
    // earlier use of that same row before the new use is recorded.
    default: return row;
  }
}

// What libcurl uses for a stream option when it is given no file of ours.
void *DefaultStream(CURLoption option) noexcept {
  switch (option) {
    case CURLOPT_WRITEDATA: return stdout;
    case CURLOPT_READDATA: return stdin;
    case CURLOPT_STDERR: return stderr;
    // Other options, such as lists and form chains, are cleared by a null pointer, which is how a
    // stem with no elements turns them off.
    default: return nullptr;
  }
}

// The failure travels in the error variables; the result is 0, equal to CURLE_OK. A caller that
// must know whether a step took effect cannot tell from the result alone, which is why SetInStem
// asks UsedValue afterwards.
int OutOfMemory(GlobalData *gd) noexcept {
  LARIAT_RAISE(gd, Error::NoMemory);
  return 0;
}

int NotAStem(GlobalData *gd) noexcept {
  LARIAT_RAISE(gd, Error::InvalidStem);
  return 0;
}

int InvalidFile(GlobalData *gd) noexcept {
  LARIAT_RAISE(gd, Error::InvalidFile);
  return 0;
}

bool IsEmpty(const RXSTRING &arg) noexcept { return RXSTRLEN(arg) == 0; }
bool IsGiven(const RXSTRING *arg) noexcept { return arg && !IsEmpty(*arg); }
// Turns a null string into an empty one, so that C functions and lookups get a valid pointer.
const char *Text(const RXSTRING &arg) noexcept { return arg.strptr ? arg.strptr : ""; }

// Only the first six bytes count, in either case: "append" and "Appending" both match, "APP" does
// not. The length is tested first so that the comparison stays inside the argument.
bool BeginsWithAppend(GlobalData *gd, const RXSTRING *arg) noexcept {
  return arg && arg->strptr && arg->strlength >= 6 && RxCompareNoCase(gd, arg->strptr, "APPEND", 6) == 0;
}

// A stem element fetched for the length of one step.
class Element {
 public:
  Element(GlobalData *gd, const RXSTRING &stem, int number) noexcept : gd_(gd) {
    // A lookup that succeeds without yielding a string counts as missing too, so text() can be
    // relied on only after ok() has returned true.
    ok_ = GetRexxVariable(gd, Text(stem), &value_, number) && value_.strptr;
  }
  // The text is released here, so anything needed beyond the element's scope has to be copied
  // first.
  ~Element() { gd_->release(gd_, value_.strptr); }
  // Not copyable, because two elements with the same text would release it twice.
  Element(const Element &) = delete;
  Element &operator=(const Element &) = delete;

  bool ok() const noexcept { return ok_; }
  const char *text() const noexcept { return value_.strptr; }
  size_t length() const noexcept { return value_.strlength; }

 private:
  GlobalData *gd_;
  RXSTRING value_{0, nullptr};
  bool ok_ = false;
};

// Element 0 of a stem holds its count. A negative one, such as -1, is rejected here, so the loops
// from 1 to count need no check of their own.
bool StemCount(GlobalData *gd, const RXSTRING &stem, int *count) noexcept {
  return GetRexxVariableNumber(gd, Text(stem), count, 0) && *count >= 0;
}

// Gives the handle a value the binding keeps: the handle then holds its own reference.
int GiveHandle(GlobalData *gd, CURL *handle, size_t row, CURLoption option, void *value) noexcept {
  CURLcode code = curl_easy_setopt(handle, option, value ? value : DefaultStream(option));
  // libcurl keeps only the pointer. If the handle's use cannot be recorded, nothing would keep the
  // value alive for it, so the option goes back to its default before libcurl can follow a pointer
  // that may be freed.
  if (code == CURLE_OK && !UseValue(gd, handle, static_cast<int>(row), value)) {
    curl_easy_setopt(handle, option, DefaultStream(option));
    return OutOfMemory(gd);
  }
  return SetoptResult(gd, code);
}

// Opens the named file into the row's slot, or takes the file the slot already holds
// when the name is empty; false (error raised) when it cannot be opened.
bool FileForRow(GlobalData *gd, size_t row, const RXSTRING &name, const char *mode, FILE **file) noexcept {
  FILE *&slot = PackageData(gd)->file_slots[row];
  // An empty name means the file of an earlier setting. There may be none: *file is then null and
  // GiveHandle falls back to the default stream.
  if (IsEmpty(name)) {
    *file = slot;
    return true;
  }
  // Opened before the slot is touched, so a failed open leaves the earlier file in place. Mode
  // "wb" empties an existing file at this moment, when the option is set, not when the transfer
  // starts.
  FILE *opened = std::fopen(name.strptr, mode);
  if (!opened) return InvalidFile(gd), false;
  if (!ReplaceSlot<FILE>(gd, slot, ValueKind::File, opened)) return OutOfMemory(gd), false;
  *file = opened;
  return true;
}

int SetList(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  int count = 0;
  if (!RxIsStemName(value) || !StemCount(gd, value, &count)) return NotAStem(gd);
  curl_slist *&slot = PackageData(gd)->list_slots[RowOf(row)];
  // The old list leaves the slot before the new one is built, so a failure below leaves the slot
  // empty, not holding a stale list. A handle still using the old list has its own reference.
  ReplaceSlot<curl_slist>(gd, slot, ValueKind::List, nullptr);
  curl_slist *list = nullptr;
  // StemToList has raised the error itself; the non-zero result ends the loop in
  // SetOptionsFromStems. A count of 0 succeeds with a null list, which clears the option.
  if (!StemToList(gd, value.strptr, count, "CurlSetopt(LARIATOPT_LIST)", &list)) return 1;
  if (!ReplaceSlot<curl_slist>(gd, slot, ValueKind::List, list)) {
    OutOfMemory(gd);
    return 1;
  }
  return GiveHandle(gd, handle, RowOf(row), row.option, list);
}

int SetOutFile(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, bool append) noexcept {
  const size_t slot = RowOf(row);
  FILE *file = nullptr;
  if (!FileForRow(gd, slot, value, append ? "ab" : "wb", &file)) return 0;
  // Ends the use of the matching stem option, so that EndTransferValues does not take the handle
  // for one that still collects into a stem.
  EndUse(gd, handle, static_cast<int>(SiblingRow(slot)));
  const int code = GiveHandle(gd, handle, slot, row.option, file);
  // Headers get their own writer, so that a body gathered into a stem stays there.
  const CURLoption writer = row.option == CURLOPT_HEADERDATA ? CURLOPT_HEADERFUNCTION : CURLOPT_WRITEFUNCTION;
  // Without a file the stream is libcurl's default again, and so is its writer: an earlier
  // fwrite must not be left writing to a stream that is none.
  if (code == CURLE_OK && !file) return SetoptResult(gd, curl_easy_setopt(handle, writer, nullptr));
  if (code != CURLE_OK || IsEmpty(value)) return code;
  // fwrite takes the stream option's FILE as its last argument and so writes straight to the file,
  // displacing a stem writer that an earlier OUTSTEM or HEADERSTEM installed.
  return SetoptResult(gd, curl_easy_setopt(handle, writer, fwrite));
}

int SetInFile(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  const size_t slot = RowOf(row);
  FILE *file = nullptr;
  if (!FileForRow(gd, slot, value, "rb", &file)) return 0;
  EndUse(gd, handle, static_cast<int>(SiblingRow(slot)));
  if (int code = GiveHandle(gd, handle, slot, row.option, file); code != CURLE_OK) return code;
  // The handle now reads a file (its own or the standard input), never an input stem's
  // record, whatever read function an earlier INSTEM installed.
  if (int code = SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_READFUNCTION, fread)); code != CURLE_OK)
    return code;
  curl_off_t size = 0;
  if (!IsEmpty(value)) {
    struct stat status;
    // On Linux a directory can be opened for reading, so the fopen in FileForRow does not rule one
    // out; the mode is tested here.
    const bool sized = ::stat(value.strptr, &status) == 0 && !S_ISDIR(status.st_mode);
    size = sized ? status.st_size : -1;
    RxTraceInternal(gd, "get_file_size", "Size of file: %s is: %ld", value.strptr, static_cast<long>(size));
    if (!sized) return InvalidFile(gd);
  }
  // The limit decides which option carries the size, since CURLOPT_INFILESIZE takes a long. With a
  // limit of 2147483647, a file of 3000000000 bytes goes through the _LARGE option and one of 1000
  // bytes through the plain one.
  return SetoptResult(gd, size > PackageData(gd)->infile_size_limit
                              ? curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, size)
                              : curl_easy_setopt(handle, CURLOPT_INFILESIZE, static_cast<long>(size)));
}

int SetErrFile(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, bool append) noexcept {
  const size_t slot = RowOf(row);
  FILE *file = nullptr;
  if (!FileForRow(gd, slot, value, append ? "ab" : "wb", &file)) return 0;
  if (int code = GiveHandle(gd, handle, slot, row.option, file); code != CURLE_OK) return code;
  // The debug callback gets the same file as the option itself, so the trace and libcurl's own
  // error output end up together.
  if (int code = SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_DEBUGDATA, file)); code != CURLE_OK) return code;
  if (IsEmpty(value)) return 0;
  return SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, debug_function));
}

int SetInFileName(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  const size_t slot = RowOf(row);
  // A cookie file may not exist yet: libcurl reads it only if it does.
  if (slot != kCookiefileRow) {
    // Opened only to learn whether it can be read, then closed: libcurl receives the name and
    // opens the file itself. A failure returns before the slot or the handle has changed.
    FILE *file = std::fopen(Text(value), "rb");
    if (!file) return InvalidFile(gd);
    std::fclose(file);
  }
  char *copy = CopyText(Text(value), RXSTRLEN(value));
  if (!copy || !ReplaceSlot<char>(gd, PackageData(gd)->string_slots[slot], ValueKind::Text, copy))
    return OutOfMemory(gd);
  return SetoptResult(gd, curl_easy_setopt(handle, row.option, copy));
}

int SetPostData(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  int count = 0;
  if (!(RxIsStemName(value) || IsEmpty(value)) || !StemCount(gd, value, &count)) return NotAStem(gd);
  const size_t slot = RowOf(row);
  CurlPackageData *data = PackageData(gd);
  // Both ends of the old chain are dropped together, because the last pointer points into the
  // chain that starts at the first. A failure in the loop then leaves the row with no form.
  ReplaceSlot<curl_httppost>(gd, data->form_first_slots[slot], ValueKind::FormChain, nullptr);
  data->form_last_slots[slot] = nullptr;
  curl_httppost *first = nullptr, *last = nullptr;
  for (int i = 1; i <= count; ++i) {
    Element element(gd, value, i);
    if (!element.ok()) {
      // Until the chain reaches its slot this function owns it, so each early return in the loop
      // frees the parts added so far. curl_formfree accepts the null of an empty chain.
      curl_formfree(first);
      NotAStem(gd);
      return 1;
    }
    // The first equals sign splits the element, so "a=b=c" gives the name "a" and the contents
    // "b=c". An element without one is refused.
    const char *equals = static_cast<const char *>(std::memchr(element.text(), '=', element.length()));
    if (!equals) {
      curl_formfree(first);
      LARIAT_RAISE(gd, Error::NotNameValue);
      return 1;
    }
    const std::string_view name(element.text(), static_cast<size_t>(equals - element.text()));
    const char *contents = equals + 1;
    RxTraceInternal(gd, "CurlSetopt(LARIATOPT_POST_DATA)", "Variable: <%s%d> Name: <%.*s> Value: <%s>", value.strptr,
                    i, static_cast<int>(name.size()), name.data(), contents);
    // The COPY forms make libcurl duplicate the name and the contents, which point into an element
    // released at the end of this round. The name needs its length because it ends at the equals
    // sign, not at a zero byte.
    const CURLFORMcode code =
        curl_formadd(&first, &last, CURLFORM_COPYNAME, name.data(), CURLFORM_NAMELENGTH, static_cast<long>(name.size()),
                     CURLFORM_COPYCONTENTS, contents, CURLFORM_CONTENTSLENGTH, static_cast<long>(std::strlen(contents)),
                     CURLFORM_END);
    if (code != CURL_FORMADD_OK) {
      curl_formfree(first);
      LARIAT_RAISE(gd, Error::CurlError);
      // The code is a CURLFORMcode, a different numbering from CURLcode, so its text comes from
      // FormAddResultName.
      SetCURLError(gd, code, FormAddResultName(code));
      return 1;
    }
  }
  // With no elements there is no chain to store, and GiveHandle passes null, which removes the
  // form from the handle.
  if (first && !ReplaceSlot<curl_httppost>(gd, data->form_first_slots[slot], ValueKind::FormChain, first))
    return OutOfMemory(gd);
  data->form_last_slots[slot] = last;
  return GiveHandle(gd, handle, slot, row.option, first);
}

// The stem's elements joined, each followed (trailing) or separated (between) by separator;
// false with error 8 raised when an element cannot be fetched.
bool JoinStem(GlobalData *gd, const RXSTRING &stem, int count, const RXSTRING *separator, bool trailing,
              std::string &joined) noexcept {
  // Without a separator argument the elements are joined directly, with nothing between them.
  const std::string_view between = IsGiven(separator) ? ArgumentText(*separator) : std::string_view();
  try {
    for (int i = 1; i <= count; ++i) {
      Element element(gd, stem, i);
      if (!element.ok()) return NotAStem(gd), false;
      // With elements "a" and "b" and the separator "&", the between form gives "a&b" and the
      // trailing form "a&b&".
      if (!trailing && i > 1) joined.append(between);
      joined.append(element.text(), element.length());
      if (trailing) joined.append(between);
    }
  } catch (const std::bad_alloc &) {
    OutOfMemory(gd);
  }
  return true;
}

int SetPostFields(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, const RXSTRING *extra,
                  ULONG argc) noexcept {
  int count = 0;
  if (!(RxIsStemName(value) || IsEmpty(value)) || !StemCount(gd, value, &count)) return NotAStem(gd);
  const size_t slot = RowOf(row);
  char *&kept = PackageData(gd)->string_slots[slot];
  // Emptied first, so that a join that fails on a missing element does not leave the previous body
  // in the slot.
  ReplaceSlot<char>(gd, kept, ValueKind::Text, nullptr);
  std::string joined;
  if (!JoinStem(gd, value, count, argc > 3 ? extra : nullptr, false, joined)) return 1;
  // libcurl does not copy data set with CURLOPT_POSTFIELDS, so the text needs a heap copy that
  // outlives this call; joined is gone on return.
  char *text = CopyText(joined.data(), joined.size());
  if (!text || !ReplaceSlot<char>(gd, kept, ValueKind::Text, text)) return OutOfMemory(gd);
  RxTraceInternal(gd, "CurlSetopt(LARIATOPT_POST_FIELDS)", "Value: <%s> Length: %d", text,
                  static_cast<int>(joined.size()));
  // The length is given explicitly and ahead of the text, so libcurl does not measure the body
  // with strlen and a zero byte inside it does not cut it short.
  if (int code = SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                                   static_cast<curl_off_t>(joined.size())));
      code != CURLE_OK)
    return code;
  return GiveHandle(gd, handle, slot, row.option, text);
}

// Keeps the stem's name in the row's string slot and for the pending stem setting, and
// makes the handle use it, so that the end of the transfer knows whose writer to take back.
bool KeepStemName(GlobalData *gd, CURL *handle, size_t row, const RXSTRING &stem) noexcept {
  // Even an empty stem name becomes a non-null one-byte string. EndTransferValues depends on this:
  // it tells a row in use from an unused one by a non-null UsedValue.
  char *name = CopyText(Text(stem), RXSTRLEN(stem));
  if (!name || !ReplaceSlot<char>(gd, PackageData(gd)->string_slots[row], ValueKind::Text, name)) return false;
  // The pending setting and the handle's use both refer to this same copy, and false here makes
  // the callers report that memory ran out.
  if (!HoldPendingStem(gd, static_cast<int>(row), name)) return false;
  EndUse(gd, handle, static_cast<int>(SiblingRow(row)));
  return UseValue(gd, handle, static_cast<int>(row), name);
}

int SetOutStem(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, const RXSTRING *extra,
               ULONG argc) noexcept {
  if (!(RxIsStemName(value) || IsEmpty(value))) return NotAStem(gd);
  const size_t slot = RowOf(row);
  if (!KeepStemName(gd, handle, slot, value)) return OutOfMemory(gd);
  CurlPackageData *data = PackageData(gd);
  data->outstem_row = static_cast<int>(slot);
  data->outstem_count = 0;
  // Text left over from an earlier output stem must not run into the new one, so the buffer, its
  // length and its capacity are reset together. It is released with free and therefore has to come
  // from malloc or realloc.
  std::free(data->outstem_buffer);
  data->outstem_buffer = nullptr;
  data->outstem_length = data->outstem_capacity = 0;
  std::free(data->outstem_delimiter);
  // A newline separates the records unless the call has a fourth argument that is not empty. The
  // delimiter is copied because the write function needs it during the transfer, after the
  // argument may be gone.
  data->outstem_delimiter = argc == 4 && IsGiven(extra) ? CopyText(extra->strptr, extra->strlength) : CopyText("\n", 1);
  if (!data->outstem_delimiter) return OutOfMemory(gd);
  return SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, outstem_write_function));
}

int SetHeaderStem(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value) noexcept {
  if (!(RxIsStemName(value) || IsEmpty(value))) return NotAStem(gd);
  const size_t slot = RowOf(row);
  if (!KeepStemName(gd, handle, slot, value)) return OutOfMemory(gd);
  CurlPackageData *data = PackageData(gd);
  data->headerstem_row = static_cast<int>(slot);
  data->headerstem_count = 0;
  return SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, headerstem_write_function));
}

// Builds nothing: the handle gets the chain the row's slot already holds, or null, which clears
// the option, when there is none.
int SetHttpPostForm(GlobalData *gd, CURL *handle, const OptionEntry &row) noexcept {
  const size_t slot = RowOf(row);
  return GiveHandle(gd, handle, slot, row.option, PackageData(gd)->form_first_slots[slot]);
}

int SetInStem(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, const RXSTRING *extra,
              ULONG argc) noexcept {
  int count = 0;
  if (!(RxIsStemName(value) || IsEmpty(value)) || !StemCount(gd, value, &count)) return NotAStem(gd);
  std::string joined;
  // Each element is followed by the separator, the last included: "ab" and "c" with a newline give
  // 5 bytes. Unlike SetOutStem there is no default separator.
  if (!JoinStem(gd, value, count, argc >= 4 ? extra : nullptr, true, joined)) return 1;
  auto *record = static_cast<InStemData *>(std::calloc(1, sizeof(InStemData)));
  char *data = record ? CopyText(joined.data(), joined.size()) : nullptr;
  if (!data) {
    // Reached when either allocation failed; free accepts the null left if the record was the one.
    std::free(record);
    return OutOfMemory(gd);
  }
  *record = {gd, joined.size(), data, 0};
  const size_t slot = RowOf(row);
  if (!ReplaceSlot<InStemData>(gd, PackageData(gd)->instem_slots[slot], ValueKind::InStem, record))
    return OutOfMemory(gd);
  RxTraceInternal(gd, "CurlSetopt(LARIATOPT_INSTEM)", "Value: <%s>", data);
  EndUse(gd, handle, static_cast<int>(SiblingRow(slot)));
  // The size announced is that of the joined text, separators included, which is also the length
  // stored in the record.
  if (int code = SetoptResult(gd, curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                                   static_cast<curl_off_t>(joined.size())));
      code != CURLE_OK)
    return code;
  if (int code = GiveHandle(gd, handle, slot, row.option, record); code != CURLE_OK) return code;
  // Only a handle that holds the record may read it with the stem's read function.
  const bool holds = UsedValue(gd, handle, static_cast<int>(slot)) == record;
  return SetoptResult(gd, holds ? curl_easy_setopt(handle, CURLOPT_READFUNCTION, stem_read_function)
                                : curl_easy_setopt(handle, CURLOPT_READFUNCTION, fread));
}

}  // namespace

// Dispatches on the row's kind. A kind that is not handled here yields 0 with no error raised.
int SetValueOption(GlobalData *gd, CURL *handle, const OptionEntry &row, const RXSTRING &value, const RXSTRING *extra,
                   ULONG argc) noexcept {
  switch (row.kind) {
    case LARIATOPT_LIST: return SetList(gd, handle, row, value);
    case LARIATOPT_OUTFILE: return SetOutFile(gd, handle, row, value, IsGiven(extra) && BeginsWithAppend(gd, extra));
    case LARIATOPT_INFILE: return SetInFile(gd, handle, row, value);
    case LARIATOPT_ERRFILE: return SetErrFile(gd, handle, row, value, argc == 4 && BeginsWithAppend(gd, extra));
    case LARIATOPT_INFILENAME: return SetInFileName(gd, handle, row, value);
    case LARIATOPT_POST_DATA: return SetPostData(gd, handle, row, value);
    case LARIATOPT_POST_FIELDS: return SetPostFields(gd, handle, row, value, extra, argc);
    case LARIATOPT_OUTSTEM: return SetOutStem(gd, handle, row, value, extra, argc);
    case LARIATOPT_HEADERSTEM: return SetHeaderStem(gd, handle, row, value);
    case LARIATOPT_HTTPPOST_FORM: return SetHttpPostForm(gd, handle, row);
    case LARIATOPT_INSTEM: return SetInStem(gd, handle, row, value, extra, argc);
    default: return 0;
  }
}

void SetOptionsFromStems(GlobalData *gd, CURL *handle, const RXSTRING &names, const RXSTRING &values,
                         const RXSTRING *extras) noexcept {
  auto missing = [gd] { LARIAT_RAISE(gd, Error::StemVariableMissing); };
  int counts[3] = {0, 0, 0};
  const RXSTRING *stems[3] = {&names, &values, extras};
  // Stops at a null extras pointer, so only the stems that were passed need an element 0.
  for (int s = 0; s < 3 && stems[s]; ++s) {
    Element count(gd, *stems[s], 0);
    if (!count.ok()) return missing();
    // A count that is not a number reads as 0, and then no option is set.
    counts[s] = std::atoi(count.text());
  }
  // Compared before the loop starts, so stems of different sizes set no option at all.
  if (counts[1] != counts[0]) return (void)LARIAT_RAISE(gd, Error::StemCountsDiffer);
  if (extras && counts[2] != counts[0])
    return (void)LARIAT_RAISE(gd, Error::StemExtraCountsDiffer);
  // Options take effect one by one in stem order; when one is refused or missing, those before it
  // stay set.
  for (int i = 1; i <= counts[0]; ++i) {
    Element name(gd, names, i);
    if (!name.ok()) return missing();
    // The value of a secret option must not show in the variable-pool trace lines.
    const OptionEntry *row = FindOption(gd, std::string_view(name.text(), name.length()));
    const uint32_t flags = gd->run_flags;
    if (row && row->secrecy == Secrecy::Secret) gd->run_flags &= ~RUNFLAG_VERBOSE;
    Element value(gd, values, i);
    std::optional<Element> extra;
    if (extras) extra.emplace(gd, *extras, i);
    // Restored before the missing test, so that an early return cannot leave tracing switched off
    // for the rest of the run.
    gd->run_flags = flags;
    if (!value.ok() || (extra && !extra->ok())) return missing();
    // The row's own arguments, as the direct form would have received them.
    RXSTRING row_args[4] = {{0, nullptr},
                            {name.length(), const_cast<char *>(name.text())},
                            {value.length(), const_cast<char *>(value.text())},
                            {extra ? extra->length() : 0, extra ? const_cast<char *>(extra->text()) : nullptr}};
    // The arguments point into elements that are released at the end of this round, so whatever a
    // setter keeps must be its own copy. A row with extras counts as a call with four arguments,
    // one without as three.
    if (SetOneOption(gd, handle, row_args[1], row_args[2], extra ? &row_args[3] : nullptr, extra ? 4 : 3, row_args) != 0)
      return;
  }
}

void EndTransferValues(GlobalData *gd, CURL *handle) noexcept {
  CurlPackageData *data = PackageData(gd);
  for (size_t row = 0; row < LARIAT_OPTION_SLOTS; ++row) {
    const OptionKind kind = kOptionTable[row].kind;
    if ((kind == LARIATOPT_OUTFILE || kind == LARIATOPT_INFILE) && data->file_slots[row]) {
      // Flushed first because dropping the slot need not close the file: a handle that still uses
      // it keeps it open. Files of kind LARIATOPT_ERRFILE are left alone and stay open across
      // transfers.
      std::fflush(data->file_slots[row]);
      ReplaceSlot<FILE>(gd, data->file_slots[row], ValueKind::File, nullptr);
    }
  }
  if (!handle) return;
  struct Reset {
    size_t row;
    CURLoption function, stream;
  };
  constexpr Reset kResets[] = {
      {kOutfileRow, CURLOPT_WRITEFUNCTION, CURLOPT_WRITEDATA},
      {kOutstemRow, CURLOPT_WRITEFUNCTION, CURLOPT_WRITEDATA},
      {kHeaderfileRow, CURLOPT_HEADERFUNCTION, CURLOPT_HEADERDATA},
      {kHeaderstemRow, CURLOPT_HEADERFUNCTION, CURLOPT_HEADERDATA},
      {kInfileRow, CURLOPT_READFUNCTION, CURLOPT_READDATA},
  };
  for (const Reset &reset : kResets) {
    // Only rows this handle uses are reset, so functions it got in other ways stay installed.
    if (!UsedValue(gd, handle, static_cast<int>(reset.row))) continue;
    // libcurl is turned away from the function and the stream before EndUse gives up the value;
    // the other order could leave it pointing at a closed file or freed memory.
    curl_easy_setopt(handle, reset.function, nullptr);
    curl_easy_setopt(handle, reset.stream, DefaultStream(reset.stream));
    // -1 is libcurl's own default and means an unknown size; otherwise the next upload would
    // announce the length of this file.
    if (reset.row == kInfileRow) curl_easy_setopt(handle, CURLOPT_INFILESIZE, -1L);
    EndUse(gd, handle, static_cast<int>(reset.row));
  }
}
