// JSON documents as the package keeps them: parsed from a text by the JSON library with
// the package's own rules on top (RFC 8259 strictly: valid UTF-8, no NUL byte outside a
// string's escapes, no lone surrogate, at most kJsonMaxDepth levels, one member per
// name, the last), read by JSON Pointer (RFC 6901), changed value by value, and written
// back as JSON text by the library's writer.
//
// A parsed document keeps its text: strings are unescaped in place and numbers stay as
// the text wrote them, so a number's digits are never rounded by a conversion. Values,
// containers and copied texts live in the document's arena and go with the document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class JsonKind : uint8_t { Null, False, True, Number, String, Array, Object };

inline constexpr int kJsonMaxDepth = 512;

struct JsonMember;

struct JsonValue {
  union {
    const char *text;  // a string's bytes (unescaped) or a number's text
    JsonValue *elements;
    JsonMember *members;
  };
  uint32_t size;  // bytes of a text; elements or members of a container
  JsonKind kind;
  // Whether a container's block was sized for growth (to the power of two at or above
  // size) rather than exactly, as parsing sizes it.
  bool grown;
};

struct JsonMember {
  JsonValue name;  // a string
  JsonValue value;
};

// Why a text was refused, and where: the byte offset in the text as given.
struct JsonRefusal {
  size_t offset = 0;
  std::string_view reason;
};

// A text to parse: a block of its own, with NUL bytes past its end, grown as pieces are
// appended. Parsing takes it over.
class JsonText {
 public:
  JsonText() noexcept = default;
  ~JsonText();
  JsonText(const JsonText &) = delete;
  JsonText &operator=(const JsonText &) = delete;

  // False when no memory is left.
  bool Append(std::string_view piece) noexcept;
  // Makes room for at least bytes more at the end; false when no memory is left.
  bool Reserve(size_t bytes) noexcept;
  // The room at the end, and the bytes written there taken as part of the text.
  char *end() noexcept { return data_ + size_; }
  size_t room() const noexcept;
  void Extend(size_t bytes) noexcept;
  size_t size() const noexcept { return size_; }
  std::string_view view() const noexcept { return {data_ ? data_ : "", size_}; }

 private:
  friend class JsonDocument;
  char *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Line and column (1-based, counted in bytes) of an offset in a text.
struct JsonPosition {
  size_t line;
  size_t column;
};
JsonPosition PositionIn(std::string_view text, size_t offset) noexcept;

// The byte offset of the first invalid UTF-8 sequence of text, or npos.
size_t InvalidUtf8At(std::string_view text) noexcept;

// Whether text is exactly one JSON number.
bool IsJsonNumber(std::string_view text) noexcept;

enum class JsonWriting { Compact, Pretty };

// A malformed pointer (an error whatever the document), a pointer that leads nowhere,
// and a pointer that the operation cannot use.
enum class PointerFault { None, Malformed, Missing, Unusable };

struct PointerResult {
  PointerFault fault = PointerFault::None;
  std::string_view reason;  // for Malformed and Unusable
};

class JsonDocument {
 public:
  JsonDocument() noexcept;
  ~JsonDocument();
  JsonDocument(const JsonDocument &) = delete;
  JsonDocument &operator=(const JsonDocument &) = delete;

  // A document holding an empty object or array.
  static std::unique_ptr<JsonDocument> Empty(JsonKind kind) noexcept;
  // Parses text (taken over whatever the outcome); null with *refusal set when the text
  // is refused, or with refusal->reason empty when memory ran out.
  static std::unique_ptr<JsonDocument> Parse(JsonText &text, JsonRefusal *refusal) noexcept;

  // The value at pointer, or null (with the fault) when there is none.
  const JsonValue *Find(std::string_view pointer, PointerResult *result) const noexcept;

  // Sets the value at pointer to a string, a number (text checked by the caller), a
  // literal, or the root of another document (whose storage this document adopts).
  // Nothing changes when the result is a fault; false from Set* with no fault: no memory.
  bool SetText(std::string_view pointer, JsonKind kind, std::string_view text, PointerResult *result) noexcept;
  bool SetDocument(std::string_view pointer, std::unique_ptr<JsonDocument> other, PointerResult *result) noexcept;

  // The JSON text of a value of this document; false when no memory is left.
  static bool Write(const JsonValue &value, JsonWriting writing, std::string *out) noexcept;
  const JsonValue &root() const noexcept { return root_; }

 private:
  void *Allocate(size_t bytes);
  JsonValue *Place(std::string_view pointer, PointerResult *result);
  bool Assign(std::string_view pointer, const JsonValue &value, PointerResult *result) noexcept;
  JsonValue *Append(JsonValue &array);
  JsonMember *AppendMember(JsonValue &object, std::string_view name);
  friend class JsonBuilder;

  JsonValue root_;
  struct BlockRelease {
    void operator()(char *block) const noexcept;
  };
  std::vector<std::unique_ptr<char, BlockRelease>> blocks_;
  char *next_ = nullptr;
  size_t left_ = 0;
  // Objects of the members Find found last, and where each member stands, a few objects
  // at a time (by their address).
  struct Hint {
    const JsonValue *object;
    uint32_t member;
  };
  mutable std::array<Hint, 8> hints_{};
};
