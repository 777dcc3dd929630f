// Small stand-ins for the operating-system services the package framework uses:
// a per-thread word, the calling thread's id, environment lookup, and blocks of
// memory that can be handed to the REXX interpreter (or taken from it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The process-wide thread-local word. The key behind it is created once, on first use;
// false means it could not be created (errno-style code in *code).
bool ThreadSlotReady(int *code) noexcept;
void *ThreadSlotGet() noexcept;
void ThreadSlotSet(void *value) noexcept;

// Kernel id of the calling thread.
long ThreadId() noexcept;

// Value of an environment variable, or null.
const char *ScanEnv(const char *name) noexcept;

// Blocks the interpreter may take over and release (result strings), and the release of
// blocks the interpreter allocated (fetched values).
void *AllocInterpreterBlock(size_t size) noexcept;
void FreeInterpreterBlock(void *block) noexcept;

// Holds the allocator's threshold for mapping large blocks at its default. The C
// library raises it each time a large block is freed; then large buffers that grow and
// shrink (libcurl's buffer of a paused transfer) are made in the heap by copies, and
// the heap keeps the holes, so the process holds several times what it uses.
void HoldLargeBlocksMapped() noexcept;

}  // namespace platform
