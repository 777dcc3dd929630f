// The bridge's start-up, dispatch table and trace writer, as the forwarding
// entry points see them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shunt {

// The API entries, in the order of the dispatch table.
inline constexpr std::array<const char *, 34> kEntryNames{
    "RexxStart",
    "RexxRegisterExitExe",
    "RexxRegisterExitDll",
    "RexxDeregisterExit",
    "RexxQueryExit",
    "RexxRegisterSubcomExe",
    "RexxDeregisterSubcom",
    "RexxRegisterSubcomDll",
    "RexxQuerySubcom",
    "RexxRegisterFunctionExe",
    "RexxRegisterFunctionDll",
    "RexxDeregisterFunction",
    "RexxQueryFunction",
    "RexxVariablePool",
    "RexxAllocateMemory",
    "RexxFreeMemory",
    "RexxCreateQueue",
    "RexxDeleteQueue",
    "RexxQueryQueue",
    "RexxAddQueue",
    "RexxPullQueue",
    "RexxAddMacro",
    "RexxDropMacro",
    "RexxSaveMacroSpace",
    "RexxLoadMacroSpace",
    "RexxQueryMacro",
    "RexxReorderMacro",
    "RexxClearMacroSpace",
    "RexxSetHalt",
    "RexxWaitForTermination",
    "RexxDidRexxTerminate",
    "RexxCallBack",
    "RexxSetTrace",
    "RexxResetTrace",
};

// The place of an entry in the dispatch table; kEntryNames.size() for a name
// that is not an API entry.
constexpr std::size_t EntryIndex(std::string_view name) {
  std::size_t index = 0;
  while (index < kEntryNames.size() && name != kEntryNames[index]) {
    ++index;
  }
  return index;
}

constexpr bool EntryNamesAreCompleteAndDistinct() {
  for (std::size_t index = 0; index < kEntryNames.size(); ++index) {
    if (kEntryNames[index] == nullptr || EntryIndex(kEntryNames[index]) != index) {
      return false;
    }
  }
  return true;
}
static_assert(EntryNamesAreCompleteAndDistinct());

// Starts the bridge when no interpreter is selected yet (the start-up may end
// the process) and returns the selected kind, or -1 when none could be loaded.
int StartedKind() noexcept;

// The address of an entry in the dispatch row of the kind, or null when the
// kind is -1 or its interpreter lacks the entry.
void *DispatchEntry(int kind, std::size_t index) noexcept;

// The module name that trace lines show for the kind.
const char *ModuleName(int kind) noexcept;

bool Tracing() noexcept;

// A pointer as trace lines show it (the whole address, in a long).
template <typename T>
unsigned long Address(T *pointer) noexcept {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

// Writes exactly the formatted text to the trace; callers check Tracing() first.
[[gnu::format(printf, 1, 2)]] void Trace(const char *format, ...) noexcept;

}  // namespace shunt
