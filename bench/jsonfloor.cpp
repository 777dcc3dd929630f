// The floor of benchmark (n): RapidJSON's own parse of a file, from C++, with the checks
// the package asks of it (in place, UTF-8 checked, numbers kept as text). Reads the
// file, parses it and checks the number of elements of its array; prints the
// microseconds of the parse alone.
//   Usage: jsonfloor FILE COUNT
#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  rapidjson::Document document;
  document.ParseInsitu<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag>(text.data());
  const auto took = std::chrono::steady_clock::now() - start;
  if (document.HasParseError() || !document.IsArray() || document.Size() != std::strtoul(argv[2], nullptr, 10)) {
    std::fprintf(stderr, "jsonfloor: the document did not parse as expected\n");
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}
