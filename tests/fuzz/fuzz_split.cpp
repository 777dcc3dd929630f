// The output-stem splitter on any body and any delimiter: the pieces hold no delimiter
// and, joined with it again, give back the body (less a delimiter at its end).
#include "fuzz_support.h"
#include "stems.h"

#include <algorithm>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte tells how long the delimiter is (0 to 7 bytes); the rest is the body.
  const size_t delimiter_length = std::min<size_t>(data[0] % 8, size - 1);
  fuzz::Bytes input(data + 1, size - 1);
  const std::string_view all(input.data() ? input.data() : "", input.size());
  const std::string_view delimiter = all.substr(0, delimiter_length);
  const std::string_view body = all.substr(delimiter_length);

  std::string joined;
  size_t seen = 0;
  const size_t pieces = SplitAtDelimiter(body, delimiter, [&](std::string_view piece) {
    if (!delimiter.empty() && piece.find(delimiter) != std::string_view::npos)
      fuzz::Fail("a piece holds the delimiter");
    if (seen++) joined.append(delimiter);
    joined.append(piece);
  });
  if (pieces != seen) fuzz::Fail("the count differs from the pieces given");
  // The last delimiter, when the body ends with one, leaves no piece behind it.
  if (joined != body && (delimiter.empty() || joined + std::string(delimiter) != body))
    fuzz::Fail("the pieces do not give back the body");
  if (body.empty() != (pieces == 0)) fuzz::Fail("an empty body gives pieces, or a body none");
  return 0;
}
