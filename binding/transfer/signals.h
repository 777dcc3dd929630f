// SIGINT, SIGTERM and SIGHUP during a transfer. The interpreter catches them and raises
// HALT at the next clause, but while libcurl transfers no clause runs: the package
// notices the signals itself, stops the transfer, and passes each signal on to the
// handler that was there before (the interpreter's), so that its own handling goes on as
// if the package had not been there. The interpreter re-installs its handler whenever it
// runs, so the package checks its own at every run and after every signal.
//
// The interpreter's SIGHUP handler does not return: it jumps from inside the signal
// handler to the clause it interrupts (with HALT trapped, to the trap), leaving any C
// frame in between. While the package's own code of a run runs (not a routine), a SIGHUP
// is therefore held until the run has ended its transfers, and passed on then; in a
// routine it goes on at once, and the routine's call stays as after any trapped HALT. One count serves every thread of
// the process: a signal that reaches one thread while another runs package code may be held for that other's run.
#pragma once

#include <cstdint>

// Installs the package's handlers where they are not, chaining to those found.
void WatchSignals() noexcept;

// How many watched signals the process has received since the handlers were installed.
uint64_t SignalsSeen() noexcept;

// The package's own code of a run begins, or gives way to a routine (LeaveRunCode) and
// takes over again after it (EnterRunCode).
void EnterRunCode() noexcept;
void LeaveRunCode() noexcept;
// After a run: passes on a SIGHUP held during it (which may not return).
void PassOnHeldSignals() noexcept;
