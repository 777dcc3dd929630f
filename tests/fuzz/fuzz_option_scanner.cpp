// The option scanner on any command line: the input's NUL-separated words follow the
// program name, scanned with the host's option letters until the switches end.
#include "fuzz_support.h"
#include "getopt.h"

#include <string>

namespace {

constexpr const char *kSwitches = "Dudpivnh?f:P:";
constexpr size_t kMostWords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> words{"lariat"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < kMostWords; ++i) {
    if (data[i]) {
      word += static_cast<char>(data[i]);
      continue;
    }
    words.push_back(word);
    word.clear();
  }
  if (words.size() < kMostWords) words.push_back(word);
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  option_scanner = OptionScannerState{};
  // Every call either consumes a letter or ends the scan, so the letters bound the calls.
  size_t letters = 0;
  for (const std::string &w : words) letters += w.size() + 1;
  for (size_t calls = 0;; ++calls) {
    if (calls > letters) fuzz::Fail("the scanner does not come to an end");
    const int letter = OptionScanner(argc, argv.data(), kSwitches);
    if (option_scanner.index < 1 || option_scanner.index > argc) fuzz::Fail("index outside the arguments");
    if (letter == -1) break;
    if (letter == '?') continue;
    const char *entry = std::strchr(kSwitches, letter);
    if (letter == ':' || !entry) fuzz::Fail("a letter that is no switch");
    if ((entry[1] == ':') != (option_scanner.argument != nullptr)) fuzz::Fail("a switch argument where none belongs");
  }
  return 0;
}
