// URL encoding and decoding with libcurl's rules: every byte but the letters, the digits
// and "-", ".", "_", "~" becomes "%" and two upper-case hexadecimal digits; decoding turns
// each "%" followed by two hexadecimal digits back into its byte. Done here rather than by
// curl_easy_escape and curl_easy_unescape, which give the same texts at several times the
// cost (an allocation and a release per call).
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "platform.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr bool IsUnreserved(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int HexValue(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each byte's encoding: itself, or "%" and two upper-case hexadecimal digits, and its
// length, in four bytes that are copied as one.
struct Encoding {
  char text[3];
  unsigned char length;
};
static_assert(sizeof(Encoding) == 4);

constexpr std::array<Encoding, 256> kEncodings = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<Encoding, 256> table{};
  for (unsigned c = 0; c < 256; ++c)
    table[c] = IsUnreserved(static_cast<unsigned char>(c)) ? Encoding{{static_cast<char>(c), 0, 0}, 1}
                                                           : Encoding{{'%', kDigits[c >> 4], kDigits[c & 15]}, 3};
  return table;
}();

// Writes the encoded text to out (room for 3 bytes per input byte and one more); returns
// its length. Every byte's entry is written whole, its unused places overwritten by the
// next byte's.
size_t Escape(const char *text, size_t length, char *out) noexcept {
  char *end = out;
  auto put = [&end](char c) noexcept {
    const Encoding &encoding = kEncodings[static_cast<unsigned char>(c)];
    std::memcpy(end, &encoding, sizeof encoding);
    end += encoding.length;
  };
  // Four bytes a turn: the loop's own steps cost as much as a byte's encoding.
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    put(text[i]);
    put(text[i + 1]);
    put(text[i + 2]);
    put(text[i + 3]);
  }
  for (; i < length; ++i) put(text[i]);
  return static_cast<size_t>(end - out);
}

// Writes the decoded text to out (room for one byte per input byte); the result ends at
// the first zero byte that decoding produces, as a terminated text would.
size_t Unescape(const char *text, size_t length, char *out) noexcept {
  size_t written = 0;
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%' && i + 2 < length) {
      const int high = HexValue(static_cast<unsigned char>(text[i + 1]));
      const int low = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        c = static_cast<unsigned char>(high * 16 + low);
        i += 2;
      }
    }
    if (c == 0) break;
    out[written++] = static_cast<char>(c);
  }
  return written;
}

using Converter = size_t (*)(const char *text, size_t length, char *out) noexcept;

// The converter and its growth are fixed for each function, so that the converter is
// inlined and the sizes computed while compiling.
template <Converter convert, size_t growth>
int Convert(Function function, ULONG argc, PRXSTRING argv, PRXSTRING result) noexcept {
  GlobalData *gd = BeginCurlFunction(function, argc, argv);
  if (!gd) return 1;
  if (!TransferArgument(gd, argv[0])) return RxReturnNumber(gd, result, RowOf(Error::InvalidHandle).number);
  const RXSTRING &text = argv[1];
  const size_t length = RXSTRLEN(text);
  // A result that fits the interpreter's own buffer is made on the stack and copied there:
  // no block to allocate and release for the usual short texts.
  char local[RXFRAME_AUTOBUFLEN + 1];
  const bool fits = length <= RXFRAME_AUTOBUFLEN / growth;
  char *out = local;
  if (!fits)
    out = length < (SIZE_MAX - 1) / growth ? static_cast<char *>(platform::AllocInterpreterBlock(length * growth + 1))
                                           : nullptr;
  if (!out) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnString(gd, result, "");
  }
  const size_t converted = convert(text.strptr, length, out);
  out[converted] = '\0';
  return RxReturnStringAndFree(gd, result, out, converted, fits ? 0 : 1);
}

}  // namespace

LARIAT_FUNCTION(CurlEscape) { return Convert<Escape, 3>(Function::CurlEscape, argc, argv, result); }

LARIAT_FUNCTION(CurlUnescape) { return Convert<Unescape, 1>(Function::CurlUnescape, argc, argv, result); }
