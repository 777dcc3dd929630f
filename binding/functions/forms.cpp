// CurlFormAdd and CurlFormFree: the thread's one legacy multipart form, whichever handle
// is named. A transfer given the form with HTTPPOSTFORM shares it.
#include "forms.h"

#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "name_lookup.h"
#include "runner.h"
#include "state.h"
#include "stems.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kFormAddResultNames[] = {
    "OK", "MEMORY", "OPTION_TWICE", "NULL", "UNKNOWN_OPTION", "INCOMPLETE", "ILLEGAL_ARRAY", "DISABLED",
};
static_assert(std::size(kFormAddResultNames) == CURL_FORMADD_DISABLED + 1);

enum class FormKind { CopyContents, File };

struct FormKindEntry {
  std::string_view name;
  FormKind kind;
};

constexpr FormKindEntry kFormKinds[] = {
    {"COPYCONTENTS", FormKind::CopyContents},
    {"FILE", FormKind::File},
};

// The work array of a FILE part: for each file its content type (when given) and the
// file, then the closing entry. libcurl reads C texts, so each value is kept as a
// terminated copy until the call ends; values fetched from stems are released at once.
class FileEntries {
 public:
  explicit FileEntries(GlobalData *gd) : gd_(gd) {}
  FileEntries(const FileEntries &) = delete;
  FileEntries &operator=(const FileEntries &) = delete;

  // A null value (an omitted file name) goes to libcurl as it is, which refuses it.
  void Add(int position, CURLformoption option, const RXSTRING &value) {
    const char *label = option == CURLFORM_CONTENTTYPE ? "Contenttype" : "Filename";
    const std::string_view text = ArgumentText(value);
    RxTraceInternal(gd_, "CurlFormAdd", "Setting %s %d Option %d Value: [%.*s](%d)", label, position,
                    static_cast<int>(entries_.size()), static_cast<int>(text.size()), text.data(),
                    static_cast<int>(option));
    entries_.push_back({option, value.strptr ? copies_.emplace_back(text).c_str() : nullptr});
  }
  // Adds a value fetched from a stem, which the interpreter allocated.
  void AddFetched(int position, CURLformoption option, const RXSTRING &value) {
    struct Release {
      GlobalData *gd;
      char *value;
      ~Release() { gd->release(gd, value); }
    } release{gd_, value.strptr};
    Add(position, option, value);
  }
  curl_forms *Closed() {
    entries_.push_back({CURLFORM_END, nullptr});
    return entries_.data();
  }

 private:
  GlobalData *gd_;
  std::vector<curl_forms> entries_;
  std::deque<std::string> copies_;  // a deque, so that a copy's text stays where it is
};

bool GivenText(const RXSTRING &arg) noexcept { return arg.strptr && arg.strlength > 0; }

// Fills the work array from the type and file stems; false (error 8 to raise) when the
// stems cannot be read or an element holds a NUL byte, which libcurl would not see.
bool EntriesFromStems(GlobalData *gd, const RXSTRING &types, const RXSTRING &files, FileEntries &entries) {
  const long count = StemCount(gd, ArgumentText(types));
  if (count < 0) return false;
  for (int i = 1; i <= count; ++i) {
    RXSTRING type{0, nullptr}, file{0, nullptr};
    if (!GetRexxVariable(gd, types.strptr, types.strlength, &type, i) || !type.strptr) return false;
    if (HoldsNul(type)) return gd->release(gd, type.strptr), false;
    if (type.strlength)
      entries.AddFetched(i - 1, CURLFORM_CONTENTTYPE, type);
    else
      gd->release(gd, type.strptr);
    if (!GetRexxVariable(gd, files.strptr, files.strlength, &file, i) || !file.strptr) return false;
    if (HoldsNul(file)) return gd->release(gd, file.strptr), false;
    entries.AddFetched(i - 1, CURLFORM_FILE, file);
  }
  return true;
}

// Fills the work array from the type and file arguments; false (the error raised) when
// one holds a NUL byte.
bool EntriesFromArguments(GlobalData *gd, ULONG argc, PRXSTRING argv, FileEntries &entries) {
  for (ULONG i = 3; i + 1 < argc; i += 2) {
    if (HoldsNul(argv[i])) return LARIAT_RAISE_NUL(gd, RowOf(Function::CurlFormAdd).name), false;
    if (HoldsNul(argv[i + 1])) return LARIAT_RAISE(gd, Error::InvalidFile), false;
    if (GivenText(argv[i])) entries.Add(static_cast<int>(i), CURLFORM_CONTENTTYPE, argv[i]);
    entries.Add(static_cast<int>(i + 1), CURLFORM_FILE, argv[i + 1]);
  }
  return true;
}

// Adds one part to the thread's form; the first part starts a new chain.
CURLFORMcode AddToForm(GlobalData *gd, const auto &...options) noexcept {
  LegacyForm &form = PackageData(gd)->form;
  curl_httppost *first = form.first.get();
  CURLFORMcode code = curl_formadd(&first, &form.last, options..., CURLFORM_END);
  if (!form.first && first) {
    try {
      form.first.reset(first, curl_formfree);
    } catch (const std::bad_alloc &) {
      curl_formfree(first);
      form.last = nullptr;
      return CURL_FORMADD_MEMORY;
    }
  }
  return code;
}

// A FILE part; nullopt when nothing was added because of an error raised (stems that
// cannot be read, a NUL byte).
std::optional<CURLFORMcode> AddFilePart(GlobalData *gd, ULONG argc, PRXSTRING argv) {
  FileEntries entries(gd);
  if (argc == 5 && RxIsStemName(argv[3]) && RxIsStemName(argv[4])) {
    if (!EntriesFromStems(gd, argv[3], argv[4], entries)) return LARIAT_RAISE(gd, Error::InvalidStem), std::nullopt;
  } else if (!EntriesFromArguments(gd, argc, argv, entries)) {
    return std::nullopt;
  }
  const char *name = argv[2].strptr ? argv[2].strptr : "";
  const long name_length = static_cast<long>(argv[2].strlength);
  curl_forms *array = entries.Closed();
  RxTraceInternal(gd, "CurlFormAdd", "Executing curl_formadd. Name: [%s]%d", name, static_cast<int>(name_length));
  return AddToForm(gd, CURLFORM_COPYNAME, name, CURLFORM_NAMELENGTH, name_length, CURLFORM_ARRAY, array);
}

// A form that a transfer of a run that goes on sends stays as it is while the run lasts
// (error 16 raised).
bool FormSent(GlobalData *gd) noexcept {
  if (!SentByARun(gd, PackageData(gd)->form.first.get())) return false;
  LARIAT_RAISE(gd, Error::HandleBusy);
  return true;
}

}  // namespace

const char *FormAddResultName(CURLFORMcode code) noexcept {
  return code >= 0 && code < static_cast<int>(std::size(kFormAddResultNames)) ? kFormAddResultNames[code] : "UNKNOWN";
}

LARIAT_FUNCTION(CurlFormAdd) {
  GlobalData *gd = BeginCurlFunction(Function::CurlFormAdd, argc, argv);
  if (!gd) return 1;
  if (!TransferArgument(gd, argv[0]) || FormSent(gd)) return RxReturnString(gd, result, "");
  const FormKindEntry *kind = FindNamedRow(gd, kFormKinds, ArgumentText(argv[1]));
  if (!kind) {
    LARIAT_RAISE_NAMED(gd, Error::InvalidOption, ArgumentText(argv[1]));
    return RxReturnString(gd, result, "");
  }
  CURLFORMcode code = CURL_FORMADD_OK;
  if (kind->kind == FormKind::CopyContents) {
    const RXSTRING &name = argv[2], &type = argv[3], &contents = argv[4];
    if (!GivenText(name)) {
      LARIAT_RAISE(gd, Error::FieldMissing);
      return RxReturnString(gd, result, "");
    }
    if (HoldsNul(type)) {
      LARIAT_RAISE_NUL(gd, RowOf(Function::CurlFormAdd).name);
      return RxReturnString(gd, result, "");
    }
    const std::string_view name_text = ArgumentText(name), type_text = ArgumentText(type),
                           contents_text = ArgumentText(contents);
    RxTraceInternal(gd, "CurlFormAdd(COPYCONTENTS)", "Name: <%.*s> ContentType: <%.*s> Value: <%.*s>",
                    static_cast<int>(name_text.size()), name_text.data(), static_cast<int>(type_text.size()),
                    type_text.data(), static_cast<int>(contents_text.size()), contents_text.data());
    // An omitted or empty type sends no Content-Type line for the part; libcurl reads a
    // given one as a C text.
    std::string content_type;
    try {
      content_type.assign(type_text);
    } catch (const std::bad_alloc &) {
      LARIAT_RAISE(gd, Error::NoMemory);
      return RxReturnString(gd, result, "");
    }
    if (GivenText(type))
      code = AddToForm(gd, CURLFORM_COPYNAME, name.strptr, CURLFORM_NAMELENGTH, static_cast<long>(name.strlength),
                       CURLFORM_CONTENTTYPE, content_type.c_str(), CURLFORM_COPYCONTENTS, contents.strptr,
                       CURLFORM_CONTENTSLENGTH, static_cast<long>(contents.strlength));
    else
      code = AddToForm(gd, CURLFORM_COPYNAME, name.strptr, CURLFORM_NAMELENGTH, static_cast<long>(name.strlength),
                       CURLFORM_COPYCONTENTS, contents.strptr, CURLFORM_CONTENTSLENGTH,
                       static_cast<long>(contents.strlength));
  } else {
    if (argc % 2 == 0) return 1;
    std::optional<CURLFORMcode> added;
    try {
      added = AddFilePart(gd, argc, argv);
    } catch (const std::bad_alloc &) {
      LARIAT_RAISE(gd, Error::NoMemory);
      return RxReturnString(gd, result, "");
    }
    if (!added) return RxReturnString(gd, result, "");
    code = *added;
  }
  if (code != CURL_FORMADD_OK) {
    LARIAT_RAISE(gd, Error::CurlError);
    SetCURLError(gd, code, FormAddResultName(code));
  }
  return RxReturnString(gd, result, "");
}

LARIAT_FUNCTION(CurlFormFree) {
  GlobalData *gd = BeginCurlFunction(Function::CurlFormFree, argc, argv);
  if (!gd) return 1;
  if (TransferArgument(gd, argv[0]) && !FormSent(gd)) {
    // A transfer given the form keeps its share until it lets go of it.
    LegacyForm &form = PackageData(gd)->form;
    form.first.reset();
    form.last = nullptr;
  }
  return RxReturnString(gd, result, "");
}
