#include "json_document.h"

#include <rapidjson/encodings.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace {

// In place (strings unescaped where they stand), UTF-8 checked, numbers as their text,
// and the end of the value left to the package's own check of what follows it.
constexpr unsigned kJsonParseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                                     rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag;

constexpr std::string_view kNulByte = "a NUL byte";

// The library's refusals by code, in its order.
constexpr std::array<std::string_view, 18> kLibraryReasons = {
    "no refusal",
    "no value",
    "more than one value",
    "not a value",
    "a member without a name",
    "a member name without a colon",
    "a member without a comma or \"}\" after it",
    "an element without a comma or \"]\" after it",
    "a \\u escape without four hexadecimal digits",
    "a surrogate escape that is not one of a pair",
    "an invalid escape or a control character in a string",
    "a string without its closing quotation mark",
    "bytes that are not UTF-8",
    "a number too large",
    "a number without digits after its decimal point",
    "a number without digits in its exponent",
    "refused by the package",
    "a syntax error",
};
static_assert(kLibraryReasons.size() == rapidjson::kParseErrorUnspecificSyntaxError + 1, "a reason for every code");

// JSON's number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?. The length of the
// number at p (before end), or the library's code for what is wrong with it and where.
struct NumberScan {
  size_t length;
  rapidjson::ParseErrorCode error;
};

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

NumberScan ScanNumber(const char *p, const char *end) noexcept {
  const char *at = p;
  auto digits = [&at, end] {
    const char *first = at;
    while (at < end && IsDigit(*at)) ++at;
    return at > first;
  };
  if (at < end && *at == '-') ++at;
  if (at < end && *at == '0') {
    ++at;
  } else if (!(at < end && *at >= '1' && *at <= '9') || !digits()) {
    return {static_cast<size_t>(at - p), rapidjson::kParseErrorValueInvalid};
  }
  if (at < end && *at == '.') {
    ++at;
    if (!digits()) return {static_cast<size_t>(at - p), rapidjson::kParseErrorNumberMissFraction};
  }
  if (at < end && (*at == 'e' || *at == 'E')) {
    ++at;
    if (at < end && (*at == '+' || *at == '-')) ++at;
    if (!digits()) return {static_cast<size_t>(at - p), rapidjson::kParseErrorNumberMissExponent};
  }
  return {static_cast<size_t>(at - p), rapidjson::kParseErrorNone};
}

constexpr bool IsJsonSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::string_view kEmptyText = "";

}  // namespace

// Receives the library's events and builds the document's values: a stack of the
// values of the open containers, each container's values moved to a block of the
// document's arena when it closes.
class JsonBuilder {
 public:
  JsonBuilder(JsonDocument &document, const char *end) : document_(document), end_(end) { stack_.reserve(64); }

  bool Null() { return Push({{nullptr}, 0, JsonKind::Null, false}); }
  bool Bool(bool value) { return Push({{nullptr}, 0, value ? JsonKind::True : JsonKind::False, false}); }
  bool RawNumber(const char *text, rapidjson::SizeType length, bool) {
    return Push({{text}, length, JsonKind::Number, false});
  }
  bool String(const char *text, rapidjson::SizeType length, bool) {
    // The library checks the text's own bytes and pairs of surrogate escapes, but turns
    // a lone low surrogate escape into the three bytes ED B0..BF, which no UTF-8 holds.
    for (const char *at = text, *end = text + length;
         (at = static_cast<const char *>(std::memchr(at, 0xED, static_cast<size_t>(end - at)))); ++at) {
      if (at + 1 < end && static_cast<unsigned char>(at[1]) >= 0xA0) {
        reason_ = "a lone surrogate escape";
        return false;
      }
    }
    return Push({{text}, length, JsonKind::String, false});
  }
  bool Key(const char *text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
  bool StartObject() { return Open(); }
  bool StartArray() { return Open(); }
  bool EndObject(rapidjson::SizeType count) {
    JsonValue object{{nullptr}, 0, JsonKind::Object, false};
    if (count) {
      auto *members = static_cast<JsonMember *>(document_.Allocate(sizeof(JsonMember) * count));
      const JsonValue *from = stack_.data() + stack_.size() - 2 * static_cast<size_t>(count);
      for (size_t i = 0; i < count; ++i) members[i] = {from[2 * i], from[2 * i + 1]};
      object.members = members;
      object.size = KeepLastOfEachName(members, count);
      stack_.resize(stack_.size() - 2 * static_cast<size_t>(count));
    }
    --depth_;
    return Push(object);
  }
  bool EndArray(rapidjson::SizeType count) {
    JsonValue array{{nullptr}, count, JsonKind::Array, false};
    if (count) {
      auto *elements = static_cast<JsonValue *>(document_.Allocate(sizeof(JsonValue) * count));
      std::memcpy(elements, stack_.data() + stack_.size() - count, sizeof(JsonValue) * count);
      array.elements = elements;
      stack_.resize(stack_.size() - count);
    }
    --depth_;
    return Push(array);
  }

  const JsonValue &Root() const { return stack_.back(); }
  std::string_view reason() const { return reason_; }
  const char *end() const { return end_; }

 private:
  bool Push(const JsonValue &value) {
    stack_.push_back(value);
    return true;
  }
  bool Open() {
    if (++depth_ <= kJsonMaxDepth) return true;
    reason_ = "nesting deeper than 512 levels";
    return false;
  }
  // A name that stands twice keeps the last of its members, in that member's place.
  static uint32_t KeepLastOfEachName(JsonMember *members, uint32_t count) {
    auto same = [](const JsonValue &a, const JsonValue &b) {
      return a.size == b.size && std::memcmp(a.text, b.text, a.size) == 0;
    };
    std::vector<bool> later;
    // Short objects, the usual ones, are compared pair by pair; long ones through a set.
    constexpr uint32_t kShort = 16;
    if (count > kShort) {
      later.resize(count);
      std::unordered_set<std::string_view> seen;
      seen.reserve(count);
      for (uint32_t i = count; i-- > 0;)
        later[i] = !seen.insert(std::string_view(members[i].name.text, members[i].name.size)).second;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
      bool twice = false;
      if (count > kShort) {
        twice = later[i];
      } else {
        for (uint32_t j = i + 1; j < count && !twice; ++j) twice = same(members[i].name, members[j].name);
      }
      if (!twice) members[kept++] = members[i];
    }
    return kept;
  }

  JsonDocument &document_;
  const char *end_;
  std::vector<JsonValue> stack_;
  int depth_ = 0;
  std::string_view reason_;
};

// The library's number parsing, for the package's reader only: the library refuses a
// number it cannot hold in a double (1e400, 400 digits), which JSON allows and the
// package keeps as its text, and its in-place mode hands on the wrong address for a
// number kept as text. This takes the number's grammar alone and its text where it stands.
RAPIDJSON_NAMESPACE_BEGIN
template <>
template <>
void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseNumber<kJsonParseFlags, InsituStringStream, JsonBuilder>(
    InsituStringStream &is, JsonBuilder &handler) {
  const char *start = is.src_;
  const NumberScan scan = ScanNumber(start, handler.end());
  is.src_ += scan.length;
  if (scan.error != kParseErrorNone) RAPIDJSON_PARSE_ERROR(scan.error, is.Tell());
  if (!handler.RawNumber(start, static_cast<SizeType>(scan.length), false))
    RAPIDJSON_PARSE_ERROR(kParseErrorTermination, is.Tell());
}
RAPIDJSON_NAMESPACE_END

JsonText::~JsonText() { std::free(data_); }

// The library's UTF-8 check reads all the bytes a sequence's first byte announces, so a
// sequence cut short by the end reads up to three bytes past the terminator: the text
// ends in four NUL bytes.
constexpr size_t kTextEnd = 4;

bool JsonText::Reserve(size_t bytes) noexcept {
  if (size_ + bytes + kTextEnd <= capacity_) return true;
  const size_t capacity = std::max({capacity_ * 2, size_ + bytes + kTextEnd, size_t{256}});
  // realloc: a large block grows by remapping its pages, not by copying them.
  auto *grown = static_cast<char *>(std::realloc(data_, capacity));
  if (!grown) return false;
  data_ = grown;
  capacity_ = capacity;
  return true;
}

size_t JsonText::room() const noexcept { return capacity_ - size_ - kTextEnd; }

void JsonText::Extend(size_t bytes) noexcept {
  size_ += bytes;
  std::memset(data_ + size_, 0, kTextEnd);
}

bool JsonText::Append(std::string_view piece) noexcept {
  if (!Reserve(piece.size())) return false;
  if (!piece.empty()) std::memcpy(data_ + size_, piece.data(), piece.size());
  Extend(piece.size());
  return true;
}

JsonPosition PositionIn(std::string_view text, size_t offset) noexcept {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const size_t line_start = before.rfind('\n');
  return {static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1,
          line_start == std::string_view::npos ? offset + 1 : offset - line_start};
}

namespace {

// A text read up to its end, past which it reads as NUL bytes, which no multi-byte
// sequence holds.
struct BoundedStream {
  using Ch = char;
  const char *at;
  const char *end;
  char Peek() const noexcept { return at < end ? *at : '\0'; }
  char Take() noexcept { return at < end ? *at++ : '\0'; }
};

struct Discard {
  void Put(char) noexcept {}
};

}  // namespace

size_t InvalidUtf8At(std::string_view text) noexcept {
  BoundedStream in{text.data(), text.data() + text.size()};
  Discard out;
  while (in.at < in.end) {
    const char *start = in.at;
    if (!rapidjson::UTF8<>::Validate(in, out)) return static_cast<size_t>(start - text.data());
  }
  return std::string_view::npos;
}

bool IsJsonNumber(std::string_view text) noexcept {
  const NumberScan scan = ScanNumber(text.data(), text.data() + text.size());
  return scan.error == rapidjson::kParseErrorNone && scan.length == text.size();
}

void JsonDocument::BlockRelease::operator()(char *block) const noexcept { std::free(block); }

JsonDocument::JsonDocument() noexcept : root_{{nullptr}, 0, JsonKind::Null, false} {}

JsonDocument::~JsonDocument() = default;

void *JsonDocument::Allocate(size_t bytes) {
  bytes = (bytes + alignof(JsonValue) - 1) & ~(alignof(JsonValue) - 1);
  if (bytes > left_) {
    // Blocks of 1 MiB, or one of its own for a larger request.
    constexpr size_t kBlock = size_t{1} << 20;
    const size_t size = std::max(bytes, kBlock);
    blocks_.reserve(blocks_.size() + 1);
    auto *block = static_cast<char *>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    blocks_.emplace_back(block);
    if (size > kBlock) return block;
    next_ = block;
    left_ = size;
  }
  void *at = next_;
  next_ += bytes;
  left_ -= bytes;
  return at;
}

std::unique_ptr<JsonDocument> JsonDocument::Empty(JsonKind kind) noexcept {
  auto document = std::unique_ptr<JsonDocument>(new (std::nothrow) JsonDocument());
  if (document) document->root_.kind = kind;
  return document;
}

std::unique_ptr<JsonDocument> JsonDocument::Parse(JsonText &text, JsonRefusal *refusal) noexcept {
  *refusal = {};
  std::unique_ptr<char, BlockRelease> block(text.data_);
  const size_t size = text.size_;
  text.data_ = nullptr;
  text.size_ = text.capacity_ = 0;
  if (!block) {
    block.reset(static_cast<char *>(std::calloc(1, kTextEnd)));
    if (!block) return nullptr;
  }
  char *data = block.get();
  if (size > UINT32_MAX) {
    *refusal = {0, "a text of 4 GiB or more"};
    return nullptr;
  }
  // A byte-order mark is skipped; offsets stay those of the text as given.
  const size_t base = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  // The library takes a NUL byte for the end of the text.
  const void *nul = std::memchr(data, '\0', size);
  const size_t first_nul = nul ? static_cast<size_t>(static_cast<const char *>(nul) - data) : size;
  try {
    auto document = std::make_unique<JsonDocument>();
    document->blocks_.push_back(std::move(block));
    JsonBuilder builder(*document, data + size);
    rapidjson::InsituStringStream stream(data + base);
    rapidjson::Reader reader;
    const rapidjson::ParseResult parsed = reader.Parse<kJsonParseFlags>(stream, builder);
    if (parsed.IsError()) {
      const size_t offset = base + parsed.Offset();
      std::string_view reason = kLibraryReasons[parsed.Code()];
      if (parsed.Code() == rapidjson::kParseErrorTermination && !builder.reason().empty()) reason = builder.reason();
      if (offset == first_nul && first_nul < size) reason = kNulByte;
      *refusal = {offset, reason};
      return nullptr;
    }
    size_t after = base + stream.Tell();
    while (after < size && IsJsonSpace(data[after])) ++after;
    if (after < size) {
      *refusal = {after, after == first_nul ? kNulByte : "bytes after the value"};
      return nullptr;
    }
    document->root_ = builder.Root();
    return document;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

namespace {

// A pointer is empty or a series of "/" and a token, where "~" stands only in "~0"
// ("~") and "~1" ("/").
std::string_view PointerFormFault(std::string_view pointer) noexcept {
  if (pointer.empty()) return {};
  if (pointer.front() != '/') return "it does not begin with \"/\"";
  for (size_t at = pointer.find('~'); at != std::string_view::npos; at = pointer.find('~', at + 1))
    if (at + 1 >= pointer.size() || (pointer[at + 1] != '0' && pointer[at + 1] != '1'))
      return "a \"~\" not followed by 0 or 1";
  return {};
}

// The tokens of a well-formed pointer, escaped as they stand in it.
class Tokens {
 public:
  explicit Tokens(std::string_view pointer) noexcept : rest_(pointer) {}
  bool Next(std::string_view *token) noexcept {
    if (rest_.empty()) return false;
    rest_.remove_prefix(1);
    const size_t end = rest_.find('/');
    *token = rest_.substr(0, end);
    rest_.remove_prefix(token->size());
    return true;
  }
  bool Last() const noexcept { return rest_.empty(); }
  // Whether the token after the current one is "-".
  bool NextIsAppend() const noexcept {
    return rest_.size() >= 2 && rest_[1] == '-' && (rest_.size() == 2 || rest_[2] == '/');
  }

 private:
  std::string_view rest_;
};

bool TokenNames(std::string_view token, const JsonValue &name) noexcept {
  const char *text = name.text;
  const char *end = text + name.size;
  for (size_t i = 0; i < token.size(); ++i, ++text) {
    char c = token[i];
    if (c == '~') c = token[++i] == '0' ? '~' : '/';
    if (text == end || *text != c) return false;
  }
  return text == end;
}

std::string Unescaped(std::string_view token) {
  std::string name;
  name.reserve(token.size());
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '~')
      name.push_back(token[++i] == '0' ? '~' : '/');
    else
      name.push_back(token[i]);
  }
  return name;
}

// An array index: "0" or digits without a leading zero.
bool ArrayIndex(std::string_view token, size_t *index) noexcept {
  if (token.empty() || token.size() > 10 || (token.size() > 1 && token[0] == '0')) return false;
  uint64_t value = 0;
  for (char c : token) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  *index = static_cast<size_t>(value);
  return true;
}

// The member that token names, looked for from member start on and then from the first;
// *index is where it stands.
JsonValue *Member(const JsonValue &object, std::string_view token, uint32_t start, uint32_t *index) noexcept {
  if (start >= object.size) start = 0;
  for (uint32_t n = 0, i = start; n < object.size; ++n, i = i + 1 == object.size ? 0 : i + 1) {
    if (TokenNames(token, object.members[i].name)) {
      *index = i;
      return &object.members[i].value;
    }
  }
  return nullptr;
}

size_t Capacity(const JsonValue &container) noexcept {
  if (!container.size) return 0;
  return container.grown ? std::bit_ceil(container.size) : container.size;
}

// The slot past a container's last item (an element or a member), its items moved to
// twice the room when they fill what they have, so that appending stays cheap.
template <typename Item, typename AllocateFn>
Item *NextSlot(JsonValue &container, Item *&items, AllocateFn allocate) {
  if (container.size == Capacity(container)) {
    const size_t capacity = std::bit_ceil(static_cast<size_t>(container.size) + 1);
    auto *moved = static_cast<Item *>(allocate(sizeof(Item) * capacity));
    if (container.size) std::memcpy(moved, items, sizeof(Item) * container.size);
    items = moved;
    container.grown = true;
  }
  return &items[container.size++];
}

}  // namespace

const JsonValue *JsonDocument::Find(std::string_view pointer, PointerResult *result) const noexcept {
  *result = {};
  if (std::string_view fault = PointerFormFault(pointer); !fault.empty()) {
    *result = {PointerFault::Malformed, fault};
    return nullptr;
  }
  const JsonValue *at = &root_;
  Tokens tokens(pointer);
  std::string_view token;
  while (at && tokens.Next(&token)) {
    size_t index = 0;
    if (at->kind == JsonKind::Object) {
      // Programs read the members of an object mostly in its order (its names from
      // CurlJsonKeys): a lookup starts past the member last found in the same object.
      const JsonValue *object = at;
      Hint &hint = hints_[(reinterpret_cast<uintptr_t>(object) / sizeof(JsonValue)) % hints_.size()];
      uint32_t found = 0;
      at = Member(*object, token, hint.object == object ? hint.member + 1 : 0, &found);
      if (at) hint = {object, found};
    } else if (at->kind == JsonKind::Array && ArrayIndex(token, &index) && index < at->size)
      at = &at->elements[index];
    else
      at = nullptr;
  }
  if (!at) result->fault = PointerFault::Missing;
  return at;
}

JsonValue *JsonDocument::Append(JsonValue &array) {
  JsonValue *slot = NextSlot(array, array.elements, [this](size_t bytes) { return Allocate(bytes); });
  *slot = {{nullptr}, 0, JsonKind::Null, false};
  return slot;
}

JsonMember *JsonDocument::AppendMember(JsonValue &object, std::string_view name) {
  const char *text = kEmptyText.data();
  if (!name.empty()) text = static_cast<char *>(std::memcpy(Allocate(name.size()), name.data(), name.size()));
  JsonMember *slot = NextSlot(object, object.members, [this](size_t bytes) { return Allocate(bytes); });
  *slot = {{{text}, static_cast<uint32_t>(name.size()), JsonKind::String, false},
           {{nullptr}, 0, JsonKind::Null, false}};
  return slot;
}

// The slot that the value at pointer goes to, with the parents that are missing made
// (an array where the next token is "-", an object otherwise). Every refusal comes
// before anything is made: past the first value made, every parent is a new one.
JsonValue *JsonDocument::Place(std::string_view pointer, PointerResult *result) {
  if (std::string_view fault = PointerFormFault(pointer); !fault.empty()) {
    *result = {PointerFault::Malformed, fault};
    return nullptr;
  }
  if (static_cast<size_t>(std::count(pointer.begin(), pointer.end(), '/')) > kJsonMaxDepth) {
    *result = {PointerFault::Unusable, "deeper than 512 levels"};
    return nullptr;
  }
  if (InvalidUtf8At(pointer) != std::string_view::npos) {
    *result = {PointerFault::Unusable, "a name that is not UTF-8"};
    return nullptr;
  }
  JsonValue *at = &root_;
  Tokens tokens(pointer);
  std::string_view token;
  while (tokens.Next(&token)) {
    JsonValue *child = nullptr;
    bool made = false;
    if (at->kind == JsonKind::Object) {
      uint32_t found = 0;
      child = Member(*at, token, 0, &found);
      if (!child) {
        child = &AppendMember(*at, Unescaped(token))->value;
        made = true;
      }
    } else if (at->kind == JsonKind::Array) {
      size_t index = 0;
      if (token == "-" || (ArrayIndex(token, &index) && index == at->size)) {
        child = Append(*at);
        made = true;
      } else if (ArrayIndex(token, &index) && index < at->size) {
        child = &at->elements[index];
      } else {
        *result = {PointerFault::Unusable, "no such element of an array"};
        return nullptr;
      }
    } else {
      *result = {PointerFault::Unusable, "a parent that is not an object or array"};
      return nullptr;
    }
    if (made && !tokens.Last()) child->kind = tokens.NextIsAppend() ? JsonKind::Array : JsonKind::Object;
    at = child;
  }
  return at;
}

bool JsonDocument::Assign(std::string_view pointer, const JsonValue &value, PointerResult *result) noexcept {
  *result = {};
  try {
    JsonValue *slot = Place(pointer, result);
    if (!slot) return false;
    *slot = value;
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool JsonDocument::SetText(std::string_view pointer, JsonKind kind, std::string_view text,
                           PointerResult *result) noexcept {
  *result = {};
  JsonValue value{{kEmptyText.data()}, 0, kind, false};
  if ((kind == JsonKind::String || kind == JsonKind::Number) && !text.empty()) {
    try {
      value.text = static_cast<char *>(std::memcpy(Allocate(text.size()), text.data(), text.size()));
      value.size = static_cast<uint32_t>(text.size());
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  return Assign(pointer, value, result);
}

bool JsonDocument::SetDocument(std::string_view pointer, std::unique_ptr<JsonDocument> other,
                               PointerResult *result) noexcept {
  *result = {};
  try {
    blocks_.reserve(blocks_.size() + other->blocks_.size());
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (!Assign(pointer, other->root_, result)) return false;
  for (auto &block : other->blocks_) blocks_.push_back(std::move(block));
  return true;
}

namespace {

template <typename Writer>
void WriteValue(Writer &writer, const JsonValue &value) {
  switch (value.kind) {
    case JsonKind::Null: writer.Null(); break;
    case JsonKind::False: writer.Bool(false); break;
    case JsonKind::True: writer.Bool(true); break;
    case JsonKind::Number: writer.RawValue(value.text, value.size, rapidjson::kNumberType); break;
    case JsonKind::String: writer.String(value.size ? value.text : "", value.size); break;
    case JsonKind::Array:
      writer.StartArray();
      for (uint32_t i = 0; i < value.size; ++i) WriteValue(writer, value.elements[i]);
      writer.EndArray(value.size);
      break;
    case JsonKind::Object:
      writer.StartObject();
      for (uint32_t i = 0; i < value.size; ++i) {
        const JsonMember &member = value.members[i];
        writer.Key(member.name.size ? member.name.text : "", member.name.size);
        WriteValue(writer, member.value);
      }
      writer.EndObject(value.size);
      break;
  }
}

}  // namespace

bool JsonDocument::Write(const JsonValue &value, JsonWriting writing, std::string *out) noexcept {
  try {
    rapidjson::StringBuffer buffer;
    if (writing == JsonWriting::Pretty) {
      rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
      writer.SetIndent(' ', 2);
      WriteValue(writer, value);
    } else {
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      WriteValue(writer, value);
    }
    out->assign(buffer.GetString(), buffer.GetSize());
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}
