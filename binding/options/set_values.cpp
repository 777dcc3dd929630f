#include "set_values.h"

#include "callbacks.h"
#include "errors.h"
#include "forms.h"
#include "name_lookup.h"
#include "state.h"
#include "stems.h"
#include "transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

void TakeRequestBody(Transfer &transfer, RequestBody::Kind kind, curl_off_t length) noexcept {
  using Kind = RequestBody::Kind;
  RequestBody &body = transfer.request_body();
  CURL *easy = transfer.easy();
  const bool streams = kind == Kind::Stem || kind == Kind::Stream;
  if ((body.kind == Kind::Stem || body.kind == Kind::Stream) && !streams) {
    transfer.upload().End();
    transfer.Install(Callback::Upload);
  }
  if (body.kind == Kind::Form && kind != Kind::Form) {
    curl_easy_setopt(easy, CURLOPT_HTTPPOST, static_cast<curl_httppost *>(nullptr));
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
    transfer.Keep(CURLOPT_HTTPPOST, nullptr);
    transfer.Keep(CURLOPT_MIMEPOST, nullptr);
  }
  // Null POST fields end those the transfer held and make a form's request a plain POST
  // of the new body again.
  if ((body.kind == Kind::Fields || body.kind == Kind::Form) && kind != body.kind) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, static_cast<char *>(nullptr));
    transfer.Keep(CURLOPT_POSTFIELDS, nullptr);
  }
  body.kind = kind;
  body.length = body.held() ? length : -1;
  if (kind != Kind::Stream && kind != Kind::None) body.announced = -1;
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, body.held() ? body.length : body.announced);
}

namespace {

bool IsEmpty(const RXSTRING &arg) noexcept { return !HasText(arg); }

bool BeginsWithAppend(GlobalData *gd, const RXSTRING *arg) noexcept {
  return arg && arg->strptr && arg->strlength >= 6 && RxCompareNoCase(gd, arg->strptr, "APPEND", 6) == 0;
}

// A stem argument, or (where the kind allows it) the empty one; its count in *count.
// False, with error 8 raised, when it is neither or its count cannot be read.
bool CountedStem(GlobalData *gd, const RXSTRING &value, bool empty_allowed, long *count) noexcept {
  // The empty value stands for no elements at all.
  if (empty_allowed && IsEmpty(value)) {
    *count = 0;
    return true;
  }
  if (!RxIsStemName(value)) return LARIAT_RAISE(gd, Error::InvalidStem), false;
  *count = StemCount(gd, ArgumentText(value));
  if (*count < 0) return LARIAT_RAISE(gd, Error::InvalidStem), false;
  return true;
}

template <typename T, typename Release>
std::shared_ptr<void> Owned(T *value, Release release) {
  return value ? std::shared_ptr<void>(value, [release](void *v) { release(static_cast<T *>(v)); }) : nullptr;
}

// Gives libcurl a value the transfer keeps for option, in place of what it kept before.
// The value is released when it cannot be kept.
Outcome GiveKept(GlobalData *gd, Transfer &transfer, CURLoption option, void *raw,
                 std::shared_ptr<void> kept) noexcept {
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), option, raw));
  if (outcome != Outcome::Set) return outcome;
  if (!transfer.Keep(option, std::move(kept))) {
    curl_easy_setopt(transfer.easy(), option, static_cast<void *>(nullptr));
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return Outcome::Set;
}

// Whether a file the package makes may hold secrets, and so is made for its owner alone.
enum class FileAccess { Shared, OwnerOnly };

// Error 6 for a file that could not be used, with its name and the system's reason.
Outcome RefuseFile(GlobalData *gd, std::string_view name, int error) noexcept {
  try {
    LARIAT_RAISE_NAMED(gd, Error::InvalidFile, std::string(name) + ": " + std::strerror(error));
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::InvalidFile);
  }
  return Outcome::Refused;
}

// Opens the file a file kind names into file to read ('r'), write ('w') or append to
// ('a'); false (error 6 raised) when it cannot.
bool OpenNamed(GlobalData *gd, const RXSTRING &name, char how, TransferFile &file,
               FileAccess access = FileAccess::Shared) noexcept {
  int error = ENOMEM;
  try {
    const std::string text(ArgumentText(name));
    if (access == FileAccess::OwnerOnly ? file.OpenPrivate(text, how == 'a') : file.Open(text, how)) return true;
    error = errno;
  } catch (const std::bad_alloc &) {
  }
  RefuseFile(gd, ArgumentText(name), error);
  return false;
}

// The stem's elements joined, each followed (trailing) or separated (between) by
// separator; false with the error raised (8: an element missing, 4: no memory).
bool JoinStem(GlobalData *gd, const RXSTRING &stem, long count, const RXSTRING *separator, bool trailing,
              std::string &joined) noexcept {
  const std::string_view between = HasText(separator) ? ArgumentText(*separator) : std::string_view();
  try {
    for (long i = 1; i <= count; ++i) {
      StemElement element(gd, ArgumentText(stem), i);
      if (!element.ok()) return LARIAT_RAISE(gd, Error::InvalidStem), false;
      if (!trailing && i > 1) joined.append(between);
      joined.append(element.view());
      if (trailing) joined.append(between);
    }
  } catch (const std::bad_alloc &) {
    // Nothing of a partly joined text is given to libcurl.
    LARIAT_RAISE(gd, Error::NoMemory);
    return false;
  }
  return true;
}

// OUTSTEM and HEADERSTEM: the stem that receives the body's lines or the header lines of
// the next transfer. Either ends the option's file.
Outcome SetStem(GlobalData *gd, Transfer &transfer, Stream &sink, const RXSTRING &value,
                const RXSTRING *delimiter) noexcept {
  // The empty name would name no stem a program can read; the stem set before stays.
  if (!RxIsStemName(value)) return LARIAT_REFUSE(gd, Error::InvalidStem);
  try {
    sink.stem.assign(ArgumentText(value));
    if (&sink == &transfer.body()) sink.delimiter.assign(delimiter ? ArgumentText(*delimiter) : "\n");
  } catch (const std::bad_alloc &) {
    sink.Clear();
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  std::string ignored;
  sink.file.Close(&ignored);
  std::string().swap(sink.data);
  sink.count = 0;
  sink.kind = Stream::Kind::Stem;
  return SetoptResult(gd, transfer.Install(&sink == &transfer.body() ? Callback::Body : Callback::Header));
}

}  // namespace

Outcome SetList(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  long count = 0;
  if (!CountedStem(gd, given.value, false, &count)) return Outcome::Refused;
  curl_slist *list = nullptr;
  if (!StemToList(gd, ArgumentText(given.value), count, "CurlSetopt(LARIATOPT_LIST)", &list)) return Outcome::Refused;
  std::shared_ptr<void> kept;
  try {
    kept = Owned(list, curl_slist_free_all);
  } catch (const std::bad_alloc &) {
    curl_slist_free_all(list);
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  return GiveKept(gd, transfer, row.option, list, std::move(kept));
}

// OUTFILE and HEADERFILE. The empty name gives the transfer the file it already holds for
// the option again, or libcurl's own stream when it holds none. Either ends the option's
// stem. A new header file is its owner's alone: it holds the server's cookies.
Outcome SetOutFile(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const bool append = HasText(given.extra) && BeginsWithAppend(gd, given.extra);
  const bool headers = row.option == CURLOPT_HEADERDATA;
  Stream &sink = headers ? transfer.header() : transfer.body();
  if (!IsEmpty(value)) {
    TransferFile opened;
    if (!OpenNamed(gd, value, append ? 'a' : 'w', opened, headers ? FileAccess::OwnerOnly : FileAccess::Shared))
      return Outcome::Refused;
    opened.MoveTo(sink.file);
  }
  std::string().swap(sink.stem);
  std::string().swap(sink.data);
  sink.kind = sink.file ? Stream::Kind::File : Stream::Kind::Default;
  return SetoptResult(gd, headers ? transfer.Install(Callback::Header) : transfer.Install(Callback::Body));
}

// INFILE. The upload's size is libcurl's to know for a regular file; anything else (a
// pipe, a device) is read to its end. A /proc file states the size 0 whatever it holds,
// so a regular file of size 0 is read once to tell an empty file from such a one.
Outcome SetInFile(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  Stream &upload = transfer.upload();
  curl_off_t size = 0;
  if (!IsEmpty(value)) {
    TransferFile opened;
    if (!OpenNamed(gd, value, 'r', opened)) return Outcome::Refused;
    FILE *file = opened.get();
    struct stat status;
    if (::fstat(fileno(file), &status) != 0) return RefuseFile(gd, opened.name(), errno);
    size = S_ISREG(status.st_mode) ? status.st_size : -1;
    if (size == 0) {
      const int first = std::fgetc(file);
      if (first != EOF) {
        size = -1;
        std::ungetc(first, file);
      }
    }
    // The described trace names a step of its own that this code does not have.
    RxTraceInternal(gd, "get_file_size", "Size of file: %s is: %ld", opened.name().c_str(), static_cast<long>(size));
    // A refused file leaves the transfer as it was.
    if (S_ISDIR(status.st_mode)) return RefuseFile(gd, opened.name(), EISDIR);
    opened.MoveTo(upload.file);
  }
  const RequestBody::Kind was = transfer.request_body().kind;
  if (upload.file)
    TakeRequestBody(transfer, RequestBody::Kind::Stream);
  else if (was == RequestBody::Kind::Stem || was == RequestBody::Kind::Stream)
    TakeRequestBody(transfer, RequestBody::Kind::None);
  std::string().swap(upload.data);
  upload.kind = upload.file ? Stream::Kind::File : Stream::Kind::Default;
  if (Outcome outcome = SetoptResult(gd, transfer.Install(Callback::Upload)); outcome != Outcome::Set) return outcome;
  return SetoptResult(gd, size > PackageData(gd)->infile_size_limit
                              ? curl_easy_setopt(transfer.easy(), CURLOPT_INFILESIZE_LARGE, size)
                              : curl_easy_setopt(transfer.easy(), CURLOPT_INFILESIZE, static_cast<long>(size)));
}

// ERRFILE: libcurl's error stream and the file of its verbose records. The file stays
// with the transfer until it ends. Its records hold request headers with their
// credentials, so a new file is the owner's alone.
Outcome SetErrFile(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const bool append = given.argc == 4 && BeginsWithAppend(gd, given.extra);
  TransferFile &file = transfer.error_file();
  if (!IsEmpty(value)) {
    TransferFile opened;
    if (!OpenNamed(gd, value, append ? 'a' : 'w', opened, FileAccess::OwnerOnly)) return Outcome::Refused;
    opened.MoveTo(file);
  }
  CURL *easy = transfer.easy();
  if (Outcome outcome = SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_STDERR, file ? file.get() : stderr));
      outcome != Outcome::Set)
    return outcome;
  if (Outcome outcome = SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &transfer)); outcome != Outcome::Set)
    return outcome;
  if (IsEmpty(value)) return Outcome::Set;
  return SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, debug_function));
}

// CAINFO, COOKIEFILE and the others libcurl reads itself: readable now, except a cookie
// file, which may not exist yet.
Outcome SetInFileName(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  std::string name;
  if (!CopyText(gd, value, &name)) return Outcome::Refused;
  if (row.option != CURLOPT_COOKIEFILE) {
    // Opened without blocking: a FIFO with no writer must not hold the program here. A
    // directory opens too, but holds no file to read.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RefuseFile(gd, name, errno);
    struct stat status {};
    const bool directory = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    close(fd);
    if (directory) return RefuseFile(gd, name, EISDIR);
  }
  return SetoptResult(gd, curl_easy_setopt(transfer.easy(), row.option, name.c_str()));
}

Outcome SetPostData(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  long count = 0;
  if (!CountedStem(gd, value, true, &count)) return Outcome::Refused;
  const std::string_view stem = ArgumentText(value);
  curl_httppost *first = nullptr, *last = nullptr;
  auto refuse = [&](Error error) {
    curl_formfree(first);
    return LARIAT_REFUSE(gd, error);
  };
  for (long i = 1; i <= count; ++i) {
    StemElement element(gd, stem, i);
    if (!element.ok()) return refuse(Error::InvalidStem);
    const char *equals = static_cast<const char *>(std::memchr(element.text(), '=', element.length()));
    if (!equals) return refuse(Error::NotNameValue);
    const std::string_view name(element.text(), static_cast<size_t>(equals - element.text()));
    const char *contents = equals + 1;
    RxTraceInternal(gd, "CurlSetopt(LARIATOPT_POST_DATA)", "Variable: <%.*s%ld> Name: <%.*s> Value: <%s>",
                    static_cast<int>(stem.size()), stem.data(), i, static_cast<int>(name.size()), name.data(),
                    contents);
    const CURLFORMcode code =
        curl_formadd(&first, &last, CURLFORM_COPYNAME, name.data(), CURLFORM_NAMELENGTH, static_cast<long>(name.size()),
                     CURLFORM_COPYCONTENTS, contents, CURLFORM_CONTENTSLENGTH, static_cast<long>(std::strlen(contents)),
                     CURLFORM_END);
    if (code != CURL_FORMADD_OK) {
      refuse(Error::CurlError);
      SetCURLError(gd, code, FormAddResultName(code));
      return Outcome::Refused;
    }
  }
  std::shared_ptr<void> kept;
  try {
    kept = Owned(first, curl_formfree);
  } catch (const std::bad_alloc &) {
    return refuse(Error::NoMemory);
  }
  TakeRequestBody(transfer, RequestBody::Kind::Form);
  return GiveKept(gd, transfer, row.option, first, std::move(kept));
}

Outcome SetPostFields(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const RXSTRING *extra = given.extra;
  const ULONG argc = given.argc;
  long count = 0;
  if (!CountedStem(gd, value, true, &count)) return Outcome::Refused;
  std::shared_ptr<std::string> joined;
  try {
    joined = std::make_shared<std::string>();
  } catch (const std::bad_alloc &) {
    return LARIAT_REFUSE(gd, Error::NoMemory);
  }
  if (!JoinStem(gd, value, count, argc > 3 ? extra : nullptr, false, *joined)) return Outcome::Refused;
  RxTraceInternal(gd, "CurlSetopt(LARIATOPT_POST_FIELDS)", "Value: <%s> Length: %d", joined->c_str(),
                  static_cast<int>(joined->size()));
  TakeRequestBody(transfer, RequestBody::Kind::Fields, static_cast<curl_off_t>(joined->size()));
  // libcurl reads the text from the transfer's copy when it sends it.
  return GiveKept(gd, transfer, row.option, joined->data(), joined);
}

// libcurl's COPYPOSTFIELDS: the text, NUL bytes included, copied by libcurl as long as
// the size says, which is set to the text's length first.
Outcome SetCopiedPostFields(GlobalData *gd, Transfer &transfer, const OptionEntry &,
                            const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  TakeRequestBody(transfer, RequestBody::Kind::Fields, static_cast<curl_off_t>(RXSTRLEN(value)));
  const Outcome outcome =
      SetoptResult(gd, curl_easy_setopt(transfer.easy(), CURLOPT_COPYPOSTFIELDS, value.strptr ? value.strptr : ""));
  // libcurl refers to its copy now, not to POST fields the transfer kept.
  if (outcome == Outcome::Set) transfer.Keep(CURLOPT_POSTFIELDS, nullptr);
  return outcome;
}

// libcurl's POSTFIELDSIZE and POSTFIELDSIZE_LARGE: the length of a body the transfer
// holds is the only size it may have; a stream's size is the program's to announce.
Outcome SetBodySize(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  int64_t size = 0;
  if (!LargeNumber(gd, value, &size)) return Outcome::Refused;
  RequestBody &body = transfer.request_body();
  if (body.held()) {
    if (size == body.length) return Outcome::Set;
    char length[24];
    std::snprintf(length, sizeof length, "%lld", static_cast<long long>(body.length));
    LARIAT_RAISE_NAMED(gd, Error::BodySizeFixed, length);
    return Outcome::Refused;
  }
  const Outcome outcome = SetoptResult(gd, curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE, size));
  if (outcome == Outcome::Set) body.announced = size;
  return outcome;
}

// The form CurlFormAdd builds; the transfer shares it, so that freeing the form leaves
// the transfer's copy alone.
Outcome SetHttpPostForm(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &) noexcept {
  const LegacyForm &form = PackageData(gd)->form;
  if (!form.first) return LARIAT_REFUSE(gd, Error::NoForm);
  TakeRequestBody(transfer, RequestBody::Kind::Form);
  return GiveKept(gd, transfer, row.option, form.first.get(), form.first);
}

// INSTEM: the stem's elements, each followed by the separator, are the upload. Every
// transfer reads them from the start, and libcurl may rewind them.
Outcome SetInStem(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const RXSTRING *extra = given.extra;
  const ULONG argc = given.argc;
  long count = 0;
  if (!CountedStem(gd, value, true, &count)) return Outcome::Refused;
  std::string joined;
  if (!JoinStem(gd, value, count, argc >= 4 ? extra : nullptr, true, joined)) return Outcome::Refused;
  RxTraceInternal(gd, "CurlSetopt(LARIATOPT_INSTEM)", "Value: <%s>", joined.c_str());
  Stream &upload = transfer.upload();
  TakeRequestBody(transfer, RequestBody::Kind::Stem, static_cast<curl_off_t>(joined.size()));
  upload.End();
  upload.data.swap(joined);
  upload.kind = Stream::Kind::Stem;
  return SetoptResult(gd, transfer.Install(Callback::Upload));
}

// WRITEFUNCTION, HEADERFUNCTION, READFUNCTION, XFERINFOFUNCTION, DEBUGFUNCTION: the name
// of a routine of the program's, the empty name for libcurl's own function again. A
// routine of the body, the header lines or the upload ends the option's file or stem.
Outcome SetRoutine(GlobalData *gd, Transfer &transfer, const OptionEntry &row, const OptionValue &given) noexcept {
  const RXSTRING &value = given.value;
  const RXSTRING *extra = given.extra;
  const ULONG argc = given.argc;
  std::string routine, delimiter;
  if (!CopyText(gd, value, &routine) || (argc >= 4 && HasText(extra) && !CopyText(gd, *extra, &delimiter)))
    return Outcome::Refused;
  CURL *easy = transfer.easy();
  const RoutineOption *named = std::find_if(std::begin(kRoutineOptions), std::end(kRoutineOptions),
                                            [&row](const RoutineOption &each) { return each.option == row.option; });
  if (named == std::end(kRoutineOptions)) return LARIAT_REFUSE(gd, Error::UnsettableOption);
  const Callback which = named->callback;
  transfer.routine(which).swap(routine);
  const bool on = !transfer.routine(which).empty();
  if (which == Callback::Upload) {
    const RequestBody::Kind was = transfer.request_body().kind;
    // A size announced by libcurl's name stays the routine's; otherwise its data have
    // no size known before they end.
    if (on)
      TakeRequestBody(transfer, RequestBody::Kind::Stream);
    else if (was == RequestBody::Kind::Stem || was == RequestBody::Kind::Stream)
      TakeRequestBody(transfer, RequestBody::Kind::None);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  }
  if (static_cast<size_t>(which) < kStreamCount) {
    Stream &stream = transfer.stream(which);
    stream.End();
    if (on) {
      stream.kind = Stream::Kind::Routine;
      stream.delimiter.swap(delimiter);
    }
    return SetoptResult(gd, transfer.Install(which));
  }
  if (which == Callback::Progress) {
    if (Outcome outcome = SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer));
        outcome != Outcome::Set)
      return outcome;
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on ? routine_progress_function : nullptr);
    return SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_NOPROGRESS, on ? 0L : 1L));
  }
  if (Outcome outcome = SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &transfer)); outcome != Outcome::Set)
    return outcome;
  // The error file keeps its writer.
  if (on || !transfer.error_file()) curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, on ? debug_function : nullptr);
  return SetoptResult(gd, curl_easy_setopt(easy, CURLOPT_VERBOSE, on ? 1L : 0L));
}

Outcome SetBodyStem(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  const bool delimited = given.argc == 4 && HasText(given.extra);
  return SetStem(gd, transfer, transfer.body(), given.value, delimited ? given.extra : nullptr);
}

Outcome SetHeaderStem(GlobalData *gd, Transfer &transfer, const OptionEntry &, const OptionValue &given) noexcept {
  return SetStem(gd, transfer, transfer.header(), given.value, nullptr);
}

bool LargeNumber(GlobalData *gd, const RXSTRING &value, int64_t *number) noexcept {
  if (RxStrToINT64(gd, &value, number) != 0) return LARIAT_RAISE(gd, Error::InvalidNumber), false;
  RxTraceCall(gd, kSetopt, "Setting LONGLONG value: %ld", static_cast<long>(*number));
  return true;
}

bool CopyText(GlobalData *gd, const RXSTRING &value, std::string *text) noexcept {
  try {
    text->assign(ArgumentText(value));
  } catch (const std::bad_alloc &) {
    return LARIAT_RAISE(gd, Error::NoMemory), false;
  }
  return true;
}

Outcome Refuse(GlobalData *gd, const char *file, int line, Error error) noexcept {
  SetIntError(gd, file, line, error);
  return Outcome::Refused;
}

Outcome SetoptResult(GlobalData *gd, CURLcode code) noexcept {
  if (code == CURLE_OK) return Outcome::Set;
  LARIAT_CURL_ERROR(gd, code);
  return Outcome::Refused;
}
