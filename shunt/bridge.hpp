// The bridge's start-up, dispatch table and trace writer, as the forwarding
// entry points see them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shunt {

// The API entries, in the order of the dispatch table.
inline constexpr std::array<const char*, 34> entry_names{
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

// The place of an entry in the dispatch table; entry_names.size() for a name
// that is not an API entry.
constexpr std::size_t entry_index(std::string_view name)
{
    std::size_t index = 0;
    while (index < entry_names.size() && name != entry_names[index]) {
        ++index;
    }
    return index;
}

constexpr bool entry_names_are_complete_and_distinct()
{
    for (std::size_t index = 0; index < entry_names.size(); ++index) {
        if (entry_names[index] == nullptr || entry_index(entry_names[index]) != index) {
            return false;
        }
    }
    return true;
}
static_assert(entry_names_are_complete_and_distinct());

// Starts the bridge when no interpreter is selected yet (the start-up may end
// the process) and returns the selected kind, or -1 when none could be loaded.
int started_kind() noexcept;

// The address of an entry in the dispatch row of the kind, or null when the
// kind is -1 or its interpreter lacks the entry.
void* dispatch_entry(int kind, std::size_t index) noexcept;

// The module name that trace lines show for the kind.
const char* module_name(int kind) noexcept;

bool tracing() noexcept;

// A pointer as trace lines show it (the whole address, in a long).
template <typename T>
unsigned long address(T* pointer) noexcept
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Writes exactly the formatted text to the trace; callers check tracing() first.
[[gnu::format(printf, 1, 2)]] void trace(const char* format, ...) noexcept;

}  // namespace shunt
