#include "getopt.h"

#include <cstdio>
#include <cstring>

OptionScannerState option_scanner;

namespace {
int Fail(char *const argv[], const char *message, char letter) noexcept {
  if (option_scanner.report_errors) std::fprintf(stderr, "%s: %s -- '%c'\n", argv[0], message, letter);
  return '?';
}

void NextWord() noexcept {
  ++option_scanner.index;
  option_scanner.position = 0;
}
}  // namespace

int OptionScanner(int argc, char *const argv[], const char *options) noexcept {
  OptionScannerState &s = option_scanner;
  s.argument = nullptr;
  if (s.index >= argc) return -1;
  const char *word = argv[s.index];
  if (s.position == 0) {
    if (word[0] != '-' || word[1] == '\0') return -1;
    if (std::strcmp(word, "--") == 0) {
      NextWord();
      return -1;
    }
    s.position = 1;
  }
  const char letter = word[s.position++];
  const bool last_in_word = word[s.position] == '\0';
  const char *entry = letter == ':' ? nullptr : std::strchr(options, letter);
  if (!entry) {
    if (last_in_word) NextWord();
    return Fail(argv, "illegal option", letter);
  }
  if (entry[1] != ':') {
    if (last_in_word) NextWord();
    return letter;
  }
  if (!last_in_word) {
    s.argument = word + s.position;
    NextWord();
    return letter;
  }
  NextWord();
  if (s.index >= argc) return Fail(argv, "option requires an argument", letter);
  s.argument = argv[s.index];
  NextWord();
  return letter;
}
