// A POSIX-style command-line option scanner with process-wide state.
#pragma once

struct OptionScannerState {
  int index = 1;                   // next argument to look at
  const char *argument = nullptr;  // argument of the last option
  int report_errors = 1;
  int position = 0;  // letter within a cluster; 0 at the start of a word
};

extern OptionScannerState option_scanner;

// Returns the next option letter, '?' for an error (reported on standard error), or -1
// when the switches end. A letter followed by ':' in options takes an argument.
int OptionScanner(int argc, char *const argv[], const char *options) noexcept;
