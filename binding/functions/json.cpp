// JSON for REXX programs: documents parsed from a reply (a text or the lines of a
// stem) and read by pointer, and documents built value by value into a request body.
// A document is a handle of its own kind, checked as every handle is.
#include "arguments.h"
#include "bounded.h"
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "json_document.h"
#include "stems.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

// The index of word among words, in any case; -1 (with error 3 naming it) for another.
int WordArgument(GlobalData *gd, const RXSTRING &arg, std::initializer_list<std::string_view> words) noexcept {
  const std::string_view given = ArgumentText(arg);
  int index = 0;
  for (std::string_view word : words) {
    // The lengths are compared first, which keeps given[i] in range in the loop below. Only the
    // argument's letters are raised to upper case, so the words passed in must be in upper case
    // already. With {"OBJECT", "ARRAY"}, the argument "Array" fails on length against the first
    // word (5 against 6) and matches the second, giving 1.
    bool same = word.size() == given.size();
    for (size_t i = 0; same && i < word.size(); ++i)
      same = std::toupper(static_cast<unsigned char>(given[i])) == word[i];
    if (same) return index;
    ++index;
  }
  LARIAT_RAISE_NAMED(gd, Error::InvalidOption, given);
  return -1;
}

// The document an argument names; null, with error 5 raised, for anything else.
JsonDocument *DocumentArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  std::optional<HandleNumber> number = HandleArgumentNumber(gd, arg);
  // A number of 0 is refused like an argument that gives no number at all, so callers hold either
  // a live document or null and need no case of their own for 0.
  JsonDocument *document = number && *number ? Handles(gd).FindDocument(*number) : nullptr;
  if (!document) LARIAT_RAISE(gd, Error::InvalidHandle);
  return document;
}

// Error 24 for a refused text, saying where in original and why; error 4 when the
// refusal was for want of memory.
void RaiseRefusal(GlobalData *gd, const JsonRefusal &refusal, std::string_view original) noexcept {
  // An empty reason is the mark of a refusal for want of memory. It is tested before original is
  // looked at, so in that case a caller may pass any text as original.
  if (refusal.reason.empty()) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  // The offset counts bytes of the text as it was before parsing, so original has to be that text
  // and not the buffer the parse worked on.
  const JsonPosition at = PositionIn(original, refusal.offset);
  char detail[LARIAT_ERROR_MESSAGE_SIZE];
  const size_t length =
      FormatBounded(detail, sizeof detail, "offset %zu (line %zu, column %zu): %.*s", refusal.offset, at.line,
                    at.column, static_cast<int>(refusal.reason.size()), refusal.reason.data());
  LARIAT_RAISE_NAMED(gd, Error::NotJson, std::string_view(detail, length));
}

// Error 26 for a pointer that is malformed or cannot be used, 25 for one that leads
// nowhere; 4 for no fault (memory ran out).
void RaisePointerFault(GlobalData *gd, std::string_view pointer, const PointerResult &result) noexcept {
  // A missing value is reported with the pointer alone; for a malformed or unusable one the reason
  // is added in brackets further down.
  if (result.fault == PointerFault::Missing) {
    LARIAT_RAISE_NAMED(gd, Error::JsonMissing, pointer);
    return;
  }
  if (result.fault == PointerFault::None) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return;
  }
  char detail[LARIAT_ERROR_MESSAGE_SIZE];
  const size_t length = FormatBounded(detail, sizeof detail, "%.*s (%.*s)", static_cast<int>(pointer.size()),
                                      pointer.data(), static_cast<int>(result.reason.size()), result.reason.data());
  LARIAT_RAISE_NAMED(gd, Error::JsonPointer, std::string_view(detail, length));
}

// The document's value at the pointer argument; null, with its error raised, when there
// is none.
const JsonValue *ValueArgument(GlobalData *gd, const JsonDocument &document, const RXSTRING &arg) noexcept {
  PointerResult found;
  const JsonValue *value = document.Find(ArgumentText(arg), &found);
  if (!value) RaisePointerFault(gd, ArgumentText(arg), found);
  return value;
}

// The closing 0 tells the framework not to free the text, which is needed because literals,
// arguments and a document's own strings all pass through here. The length goes along because a
// view need not end in a zero byte.
int ReturnText(GlobalData *gd, PRXSTRING result, std::string_view text) noexcept {
  return RxReturnDataAndFree(gd, result, const_cast<char *>(text.data()), text.size(), 0);
}

int ReturnHandle(GlobalData *gd, PRXSTRING result, HandleNumber number) noexcept {
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}

// Records a document made by a function; its handle, or the empty result (error 4).
int ReturnDocument(GlobalData *gd, PRXSTRING result, std::unique_ptr<JsonDocument> document) noexcept {
  // A null document (the parse or the creation failed) and a failed Add both end as number 0, so
  // one test covers them. Add takes ownership of the document.
  const HandleNumber number = document ? Handles(gd).Add(std::move(document)) : 0;
  if (!number) LARIAT_RAISE(gd, Error::NoMemory);
  return ReturnHandle(gd, result, number);
}

// The elements 1 to count of a stem joined with line feeds; false, with error 8 or 4
// raised, when an element is missing or memory ran out.
bool JoinStem(GlobalData *gd, std::string_view stem, long count, JsonText *text) noexcept {
  // Each element is fetched straight to the text's end, with room kept for the usual
  // lines; a longer one is fetched again as a block of its own.
  constexpr size_t kRoom = size_t{64} << 10;
  // The elements are fetched by their numbers from 1 up. A count of 0 skips the loop and leaves
  // the text empty, which is a success here and is left for the parse to judge.
  for (long i = 1; i <= count; ++i) {
    // The room is asked for again on each turn, since the element before has used up part of it
    // and the fetch writes straight to end().
    if (!text->Reserve(kRoom)) {
      LARIAT_RAISE(gd, Error::NoMemory);
      return false;
    }
    const long long fetched =
        FetchRexxVariableInto(gd, stem.data(), stem.size(), static_cast<int>(i), text->end(), text->room());
    bool kept = fetched >= 0;
    // A fetch that fitted returns its length, and the bytes already stand at the end of the text;
    // Extend only makes them part of it. An empty element gives 0 and is kept too.
    if (kept) {
      text->Extend(static_cast<size_t>(fetched));
    } else if (fetched == RXFRAME_FETCH_LONGER) {
      StemElement element(gd, stem, i);
      kept = element.ok() && text->Append(element.view());
    }
    if (!kept) {
      LARIAT_RAISE(gd, Error::InvalidStem);
      return false;
    }
    // The line feed goes between elements and not after the last: the three elements "[1,", "2"
    // and "]" are joined with two of them.
    if (i < count && !text->Append("\n")) {
      LARIAT_RAISE(gd, Error::NoMemory);
      return false;
    }
  }
  return true;
}

// A value written as JSON text; the empty result (error 4) when memory runs out.
int ReturnWritten(GlobalData *gd, PRXSTRING result, const JsonValue &value, JsonWriting writing) noexcept {
  // Writing fills this string completely before anything is returned, so a failure halfway gives
  // the empty result and not a piece of JSON.
  std::string text;
  if (!JsonDocument::Write(value, writing, &text)) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return ReturnText(gd, result, "");
  }
  return ReturnText(gd, result, text);
}

// A value's text as CurlJsonGet gives it.
int ReturnValue(GlobalData *gd, PRXSTRING result, const JsonValue &value) noexcept {
  // JSON null and an empty string both come out as the empty result; CurlJsonType tells them
  // apart. Numbers are returned as the text the document holds, with no conversion that could
  // change their digits.
  switch (value.kind) {
    case JsonKind::Null: return ReturnText(gd, result, "");
    case JsonKind::False: return ReturnText(gd, result, "0");
    case JsonKind::True: return ReturnText(gd, result, "1");
    case JsonKind::Number:
    // For a size of 0 the literal takes the place of the value's own pointer, so the view does not
    // depend on what an empty value points to.
    case JsonKind::String: return ReturnText(gd, result, {value.size ? value.text : "", value.size});
    case JsonKind::Array:
    case JsonKind::Object: break;
  }
  return ReturnWritten(gd, result, value, JsonWriting::Compact);
}

// The names of JsonKind, as CurlJsonType gives them.
constexpr std::string_view kKindNames[] = {"NULL", "FALSE", "TRUE", "NUMBER", "STRING", "ARRAY", "OBJECT"};
// The assertion checks only how many names there are. Their order must follow JsonKind as well,
// because CurlJsonType uses the kind as the index.
static_assert(std::size(kKindNames) == static_cast<size_t>(JsonKind::Object) + 1, "a name for every kind");

// Error 24 unless text is valid UTF-8.
bool CheckUtf8(GlobalData *gd, std::string_view text) noexcept {
  const size_t invalid = InvalidUtf8At(text);
  if (invalid == std::string_view::npos) return true;
  RaiseRefusal(gd, {invalid, "bytes that are not UTF-8"}, text);
  return false;
}

}  // namespace

LARIAT_FUNCTION(CurlJsonParse) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonParse, argc, argv);
  // A null gd ends the call with 1 before this function puts anything into result; the failures
  // further down raise an error and give the empty result.
  if (!gd) return 1;
  const bool from_stem = IsGiven(argc, argv, 1);
  if (from_stem && WordArgument(gd, argv[1], {"STEM"}) < 0) return ReturnText(gd, result, "");
  JsonText text;
  const std::string_view stem = ArgumentText(argv[0]);
  long count = 0;
  if (from_stem) {
    // A first argument that is no stem name is turned into -1, the same sign as a count that
    // cannot be read, so the test below raises error 8 for both.
    count = RxIsStemName(argv[0]) ? StemCount(gd, stem) : -1;
    if (count < 0) {
      LARIAT_RAISE(gd, Error::InvalidStem);
      return ReturnText(gd, result, "");
    }
    if (!JoinStem(gd, stem, count, &text)) return ReturnText(gd, result, "");
  } else if (!text.Append(ArgumentText(argv[0]))) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return ReturnText(gd, result, "");
  }
  JsonRefusal refusal;
  std::unique_ptr<JsonDocument> document = JsonDocument::Parse(text, &refusal);
  if (document) return ReturnDocument(gd, result, std::move(document));
  // The parse has rewritten the joined text; where it stopped is told in a fresh copy.
  if (from_stem && !refusal.reason.empty()) {
    JsonText original;
    // Should the second joining fail, JoinStem has raised its own error and that one stands in
    // place of the refusal.
    if (JoinStem(gd, stem, count, &original)) RaiseRefusal(gd, refusal, original.view());
  } else {
    // This branch also takes a stem whose parse ran out of memory: the empty reason makes
    // RaiseRefusal ignore the text given here, which would be only the stem's name.
    RaiseRefusal(gd, refusal, ArgumentText(argv[0]));
  }
  return ReturnText(gd, result, "");
}

LARIAT_FUNCTION(CurlJsonGet) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonGet, argc, argv);
  if (!gd) return 1;
  const JsonDocument *document = DocumentArgument(gd, argv[0]);
  if (!document) return ReturnText(gd, result, "");
  PointerResult found;
  // Find is called directly and not through ValueArgument, which would raise the error for a
  // missing value before the default could be considered.
  const JsonValue *value = document->Find(ArgumentText(argv[1]), &found);
  if (value) return ReturnValue(gd, result, *value);
  // The default stands in only for a value that is not there. A malformed or unusable pointer
  // raises its error even when a default was given.
  if (found.fault == PointerFault::Missing && IsGiven(argc, argv, 2))
    return ReturnText(gd, result, ArgumentText(argv[2]));
  RaisePointerFault(gd, ArgumentText(argv[1]), found);
  return ReturnText(gd, result, "");
}

LARIAT_FUNCTION(CurlJsonType) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonType, argc, argv);
  if (!gd) return 1;
  const JsonDocument *document = DocumentArgument(gd, argv[0]);
  if (!document) return ReturnText(gd, result, "");
  PointerResult found;
  const JsonValue *value = document->Find(ArgumentText(argv[1]), &found);
  if (value) return ReturnText(gd, result, kKindNames[static_cast<size_t>(value->kind)]);
  // A pointer that leads nowhere gives the empty result without an error, so a program can ask
  // whether a value exists; a null that is present gives "NULL".
  if (found.fault == PointerFault::Malformed) RaisePointerFault(gd, ArgumentText(argv[1]), found);
  return ReturnText(gd, result, "");
}

LARIAT_FUNCTION(CurlJsonCount) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonCount, argc, argv);
  if (!gd) return 1;
  const JsonDocument *document = DocumentArgument(gd, argv[0]);
  // Either step that yields null has raised its error already, so the test below only has to
  // return.
  const JsonValue *value = document ? ValueArgument(gd, *document, argv[1]) : nullptr;
  if (!value) return ReturnText(gd, result, "");
  // For strings and numbers size is the length of their text, so without this test the count of
  // "abc" would come back as 3.
  if (value->kind != JsonKind::Array && value->kind != JsonKind::Object) {
    RaisePointerFault(gd, ArgumentText(argv[1]), {PointerFault::Unusable, "not an object or array"});
    return ReturnText(gd, result, "");
  }
  return RxReturnUnsignedNumber(gd, result, value->size);
}

LARIAT_FUNCTION(CurlJsonKeys) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonKeys, argc, argv);
  if (!gd) return 1;
  const JsonDocument *document = DocumentArgument(gd, argv[0]);
  if (!document) return ReturnText(gd, result, "");
  // The stem name is checked before the pointer is followed, so when both are wrong the error is
  // the stem's.
  if (!RxIsStemName(argv[2])) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return ReturnText(gd, result, "");
  }
  const JsonValue *value = ValueArgument(gd, *document, argv[1]);
  if (!value) return ReturnText(gd, result, "");
  if (value->kind != JsonKind::Object) {
    RaisePointerFault(gd, ArgumentText(argv[1]), {PointerFault::Unusable, "not an object"});
    return ReturnText(gd, result, "");
  }
  StemElements stem(ArgumentText(argv[2]));
  // Members are numbered from 0 and stem elements from 1, so the name of members[0] becomes
  // element 1.
  for (uint32_t i = 0; i < value->size; ++i) {
    const JsonValue &name = value->members[i].name;
    stem.Set(gd, static_cast<long>(i) + 1, name.size ? name.text : "", name.size);
  }
  // The loop does not test each Set; lost() is asked once at the end, together with the count. An
  // object without members just gets the count 0.
  if (!stem.SetCount(gd, value->size) || stem.lost()) LARIAT_RAISE(gd, Error::InvalidStem);
  return ReturnText(gd, result, "");
}

LARIAT_FUNCTION(CurlJsonNew) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonNew, argc, argv);
  if (!gd) return 1;
  int kind = 0;
  // The word is read only when an argument is given; otherwise kind stays 0, the place of OBJECT
  // in the list. An unknown word returns before any document is made.
  if (IsGiven(argc, argv, 0) && (kind = WordArgument(gd, argv[0], {"OBJECT", "ARRAY"})) < 0)
    return ReturnText(gd, result, "");
  return ReturnDocument(gd, result, JsonDocument::Empty(kind == 0 ? JsonKind::Object : JsonKind::Array));
}

LARIAT_FUNCTION(CurlJsonSet) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonSet, argc, argv);
  if (!gd) return 1;
  JsonDocument *document = DocumentArgument(gd, argv[0]);
  if (!document) return ReturnText(gd, result, "");
  // The order must match the first five words of the list below, whose index picks the kind:
  // "FALSE" gives 3 and so JsonKind::False. "JSON" comes sixth, and its index 5 equals the size of
  // this array. A new kind therefore has to be put into both lists ahead of "JSON".
  constexpr JsonKind kKinds[] = {JsonKind::String, JsonKind::Number, JsonKind::True, JsonKind::False, JsonKind::Null};
  int type = 0;
  if (IsGiven(argc, argv, 3) &&
      (type = WordArgument(gd, argv[3], {"STRING", "NUMBER", "TRUE", "FALSE", "NULL", "JSON"})) < 0)
    return ReturnText(gd, result, "");
  const std::string_view pointer = ArgumentText(argv[1]);
  const std::string_view value = ArgumentText(argv[2]);
  PointerResult placed;
  bool set = false;
  if (type == static_cast<int>(std::size(kKinds))) {
    JsonText text;
    // The parse works on a copy, which leaves value unchanged for the position in a refusal.
    if (!text.Append(value)) {
      LARIAT_RAISE(gd, Error::NoMemory);
      return ReturnText(gd, result, "");
    }
    JsonRefusal refusal;
    std::unique_ptr<JsonDocument> other = JsonDocument::Parse(text, &refusal);
    if (!other) {
      RaiseRefusal(gd, refusal, value);
      return ReturnText(gd, result, "");
    }
    // The parsed document is handed over by move and not used here again; it never had a handle
    // number of its own.
    set = document->SetDocument(pointer, std::move(other), &placed);
  } else {
    const JsonKind kind = kKinds[type];
    // Strings and numbers are checked before the document is touched, so a refused value leaves it
    // as it was. For TRUE, FALSE and NULL the value argument is not checked here.
    if (kind == JsonKind::String && !CheckUtf8(gd, value)) return ReturnText(gd, result, "");
    if (kind == JsonKind::Number && !IsJsonNumber(value)) {
      RaiseRefusal(gd, {0, "not one JSON number"}, value);
      return ReturnText(gd, result, "");
    }
    set = document->SetText(pointer, kind, value, &placed);
  }
  // Both branches report through placed, so a failed placing is raised once, here; with no fault
  // recorded it becomes error 4.
  if (!set) RaisePointerFault(gd, pointer, placed);
  return ReturnText(gd, result, "");
}

LARIAT_FUNCTION(CurlJsonText) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonText, argc, argv);
  if (!gd) return 1;
  const JsonDocument *document = DocumentArgument(gd, argv[0]);
  if (!document) return ReturnText(gd, result, "");
  const bool pretty = IsGiven(argc, argv, 1);
  // PRETTY is the only word taken; any other raises error 3 and gives no text, not the compact
  // form.
  if (pretty && WordArgument(gd, argv[1], {"PRETTY"}) < 0) return ReturnText(gd, result, "");
  return ReturnWritten(gd, result, document->root(), pretty ? JsonWriting::Pretty : JsonWriting::Compact);
}

LARIAT_FUNCTION(CurlJsonQuote) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonQuote, argc, argv);
  if (!gd) return 1;
  const std::string_view given = ArgumentText(argv[0]);
  if (!CheckUtf8(gd, given)) return ReturnText(gd, result, "");
  // The value is built directly over the argument's bytes, without a document or a handle, so that
  // the writer used for whole documents also does the quoting. It is valid only while the argument
  // is.
  const JsonValue value{{given.data()}, static_cast<uint32_t>(given.size()), JsonKind::String, false};
  return ReturnWritten(gd, result, value, JsonWriting::Compact);
}

LARIAT_FUNCTION(CurlJsonFree) {
  GlobalData *gd = BeginCurlFunction(Function::CurlJsonFree, argc, argv);
  if (!gd) return 1;
  const std::optional<HandleNumber> number = HandleArgumentNumber(gd, argv[0]);
  // DocumentArgument stands first so that it raises error 5 for anything but a live document; the
  // removal then runs only for a number that was just found.
  if (DocumentArgument(gd, argv[0]) && number) Handles(gd).RemoveDocuments(*number);
  return ReturnText(gd, result, "");
}
