// SIGINT and SIGTERM during a transfer. The interpreter catches both and raises HALT at
// the next clause, but while libcurl transfers no clause runs: the package notices the
// signals itself, stops the transfer, and passes each signal on to the handler that was
// there before (the interpreter's), so that its own handling goes on as if the package
// had not been there.
#pragma once

#include <cstdint>

// Installs the package's handlers (once per process, chaining to those found).
void WatchSignals() noexcept;

// How many SIGINT and SIGTERM the process has received since the handlers were installed.
uint64_t SignalsSeen() noexcept;
