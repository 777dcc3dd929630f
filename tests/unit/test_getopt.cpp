// The command-line option scanner.
#include "getopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Scan {
  std::string letters;   // letters returned, '?' for errors, with ":arg" after an argument
  int next_index;        // index of the first word after the switches
  std::string messages;  // what the scanner wrote to standard error
};

// Builds an argument vector like main's, with the program name first and a null last. The words
// are taken by value because the vector needs writable pointers, which stay valid as long as the
// copy is not changed.
Scan ScanWords(std::vector<std::string> words) {
  words.insert(words.begin(), "lariat");
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (auto &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The scanner keeps its place in this global between calls, so each scan must start from a fresh
  // state or it would go on where the last case ended.
  option_scanner = OptionScannerState{};
  Scan scan;
  testing::internal::CaptureStderr();
  // The colons mark f and P as taking an argument; the question mark is an ordinary switch here.
  // Scanning ends at -1.
  for (int letter; (letter = OptionScanner(static_cast<int>(words.size()), argv.data(), "Dudpivnh?f:P:")) != -1;) {
    scan.letters += static_cast<char>(letter);
    if (option_scanner.argument) scan.letters += std::string(":") + option_scanner.argument + " ";
  }
  scan.messages = testing::internal::GetCapturedStderr();
  scan.next_index = option_scanner.index;
  return scan;
}

// An argument may be joined to its letter or be the next word: "-fname" and "-f other" both work,
// leaving index 4 at "x". Only a whole "--" ends the switches and is skipped; in "--vx" the second
// dash is an illegal letter. A lone "-" counts as a plain word and is not skipped.
TEST(OptionScanner, Cases) {
  const struct {
    std::vector<std::string> words;
    std::string letters;
    int next_index;
    std::string messages;
  } cases[] = {
      {{}, "", 1, ""},
      {{"prog.rexx", "-d"}, "", 1, ""},
      {{"-dv", "-D", "prog.rexx", "a"}, "dvD", 3, ""},
      {{"-fname", "-f", "other", "x"}, "f:name f:other ", 4, ""},
      {{"-dPtext", "p"}, "dP:text ", 2, ""},
      {{"--", "-d"}, "", 2, ""},
      {{"-", "x"}, "", 1, ""},
      {{"-x", "-d"}, "?d", 3, "lariat: illegal option -- 'x'\n"},
      {{"-d:"}, "d?", 2, "lariat: illegal option -- ':'\n"},
      {{"--vx"}, "?v?", 2, "lariat: illegal option -- '-'\nlariat: illegal option -- 'x'\n"},
      {{"-d", "-f"}, "d?", 3, "lariat: option requires an argument -- 'f'\n"},
      {{"-h?"}, "h?", 2, ""},
  };
  for (const auto &c : cases) {
    Scan scan = ScanWords(c.words);
    std::string shown;
    for (const auto &w : c.words) shown += w + " ";
    EXPECT_EQ(scan.letters, c.letters) << shown;
    EXPECT_EQ(scan.next_index, c.next_index) << shown;
    // The letters cannot tell an accepted '?' from an error, as in "-h?"; only the empty message
    // shows that it was accepted.
    EXPECT_EQ(scan.messages, c.messages) << shown;
  }
}

}  // namespace
