// Start-up of the bridge: the trace settings, the choice and loading of an
// interpreter, the dispatch table, the bridge's own memory routines and the
// trace writer.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "bridge.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace shunt {
namespace {

constexpr const char* bridge_version = "1.9";
constexpr const char* bridge_date = "2 Jan 2008";

// A module as the trace names it, and the files that dlopen() tries for it, in order.
struct Module {
    const char* name;
    std::array<const char*, 2> files;
};

constexpr Module marten_module{"MARTEN", {"libregina.so.3", "libregina.so"}};
constexpr Module rexx_module{"REXX", {"librexx.so.4", "librexx.so"}};
constexpr Module rexxapi_module{"REXXAPI", {"librexxapi.so.4", "librexxapi.so"}};

// A supported interpreter kind; the table is in search order and a kind is its row.
struct Interpreter {
    const Module* module;
    const char* selector;     // its SHUNT_INTERPRETER value, also the word the trace uses
    const Module* companion;  // searched for the entries that module lacks, or null
    bool own_memory;          // the bridge supplies RexxAllocateMemory and RexxFreeMemory
};

constexpr std::array<Interpreter, 2> interpreters{{
    {&marten_module, "marten", nullptr, false},
    {&rexx_module, "objectrexx", &rexxapi_module, true},
}};
static_assert(std::all_of(interpreters.begin(), interpreters.end(), [](const Interpreter& interpreter) {
    return interpreter.module != nullptr && interpreter.selector != nullptr;
}));

constexpr std::size_t allocate_memory_index = entry_index("RexxAllocateMemory");
constexpr std::size_t free_memory_index = entry_index("RexxFreeMemory");
static_assert(allocate_memory_index < entry_names.size());
static_assert(free_memory_index < entry_names.size());

constexpr std::size_t trace_name_limit = 255;

// -1 until an interpreter is loaded.  It is stored with release order after its
// dispatch row is complete and the row is never written again, so a reader that
// loads a kind with acquire order sees the whole row.
std::atomic<int> selected_kind{-1};
std::array<std::array<void*, entry_names.size()>, interpreters.size()> dispatch{};

// Serialises start-ups whose first calls coincide on several threads.
std::mutex startup_mutex;

std::atomic<bool> trace_on{false};
// Held while the name is read or rewritten: a start-up after a failed one
// rereads the environment while other threads may be tracing.
std::mutex trace_name_mutex;
char trace_name[trace_name_limit + 1] = "";

// The dlerror() text of a module that did not load, cut to the buffer.
using LoadError = std::array<char, 256>;

// Memory that crosses the API for the interpreters that do not export these
// routines.  Plain heap blocks: nothing stored in them is ever executed.
PVOID own_allocate_memory(ULONG size) noexcept
{
    return std::malloc(size);
}

APIRET own_free_memory(PVOID block) noexcept
{
    std::free(block);
    return 0;
}

void read_trace_setting() noexcept
{
    const char* name = std::getenv("SHUNT_TRACEFILE");
    // A name longer than the limit is refused rather than cut, so that no
    // trace lands in a file nobody asked for.
    if (name == nullptr || std::strlen(name) > trace_name_limit) {
        return;
    }
    {
        const std::lock_guard lock(trace_name_mutex);
        std::strcpy(trace_name, name);
    }
    trace_on.store(true, std::memory_order_release);
}

void* load_module(const Module& module, LoadError& error) noexcept
{
    if (tracing()) {
        trace("%s: Attempting to load \"%s\" using DosLoadModule()...", "FindInterpreter()", module.name);
    }
    for (const char* file : module.files) {
        if (void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
            return handle;
        }
        const char* reason = dlerror();
        std::snprintf(error.data(), error.size(), "%s", reason != nullptr ? reason : file);
    }
    return nullptr;
}

void report_not_found(const LoadError& error) noexcept
{
    if (tracing()) {
        trace("not found: %s\n", error.data());
    }
}

void* load_companion(const Module& companion) noexcept
{
    LoadError error{};
    void* handle = load_module(companion, error);
    if (handle == nullptr) {
        // The interpreter goes on without it; its entries stay unavailable.
        std::fprintf(stderr, "Could not find \"%s\" Rexx DLL. Cannot continue.\n", companion.name);
        report_not_found(error);
    } else if (tracing()) {
        trace("found\n");
    }
    return handle;
}

void resolve_entries(std::size_t kind, void* module, void* companion) noexcept
{
    const Interpreter& interpreter = interpreters[kind];
    auto& row = dispatch[kind];
    for (std::size_t index = 0; index < entry_names.size(); ++index) {
        const char* name = entry_names[index];
        const char* looked_up_in = interpreter.module->name;
        void* entry = dlsym(module, name);
        if (entry == nullptr && companion != nullptr) {
            looked_up_in = interpreter.companion->name;
            entry = dlsym(companion, name);
        }
        if (tracing()) {
            trace("%s %s: Address %lx\n", looked_up_in, name, address(entry));
        }
        row[index] = entry;
    }
    if (interpreter.own_memory) {
        row[allocate_memory_index] =
            reinterpret_cast<void*>(static_cast<decltype(&RexxAllocateMemory)>(&own_allocate_memory));
        row[free_memory_index] = reinterpret_cast<void*>(static_cast<decltype(&RexxFreeMemory)>(&own_free_memory));
    }
}

// Loads the kind's interpreter and fills its dispatch row; false when its
// module does not load.
bool load_interpreter(std::size_t kind) noexcept
{
    const Interpreter& interpreter = interpreters[kind];
    LoadError error{};
    void* module = load_module(*interpreter.module, error);
    if (module == nullptr) {
        report_not_found(error);
        return false;
    }
    if (tracing()) {
        trace("found %s\n", interpreter.selector);
    }
    void* companion = interpreter.companion != nullptr ? load_companion(*interpreter.companion) : nullptr;
    resolve_entries(kind, module, companion);
    return true;
}

// The loaded kind, or -1; ends the process when SHUNT_INTERPRETER names a kind
// that is unknown or does not load.
int choose_interpreter() noexcept
{
    const char* wanted = std::getenv("SHUNT_INTERPRETER");
    if (wanted == nullptr) {
        for (std::size_t kind = 0; kind < interpreters.size(); ++kind) {
            if (load_interpreter(kind)) {
                return static_cast<int>(kind);
            }
        }
        return -1;
    }
    for (std::size_t kind = 0; kind < interpreters.size(); ++kind) {
        if (std::strcmp(wanted, interpreters[kind].selector) == 0) {
            if (!load_interpreter(kind)) {
                std::fprintf(stderr,
                             "Could not find \"%s\" Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n",
                             wanted);
                std::exit(13);
            }
            return static_cast<int>(kind);
        }
    }
    std::fprintf(stderr, "Don't know how to handle %s Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n",
                 wanted);
    std::exit(12);
}

void start_up() noexcept
{
    const std::lock_guard lock(startup_mutex);
    if (selected_kind.load(std::memory_order_relaxed) >= 0) {
        return;  // a coinciding start-up on another thread has just loaded one
    }
    read_trace_setting();
    if (tracing()) {
        trace("Starting Shunt Version %s %s\n", bridge_version, bridge_date);
    }
    const int kind = choose_interpreter();
    if (kind >= 0) {
        selected_kind.store(kind, std::memory_order_release);
    }
    if (tracing()) {
        trace("----------- Initialisation Complete - Program Execution Begins -----------\n");
    }
}

}  // namespace

int started_kind() noexcept
{
    int kind = selected_kind.load(std::memory_order_acquire);
    if (kind < 0) {
        start_up();
        kind = selected_kind.load(std::memory_order_acquire);
    }
    return kind;
}

void* dispatch_entry(int kind, std::size_t index) noexcept
{
    return kind < 0 ? nullptr : dispatch[static_cast<std::size_t>(kind)][index];
}

const char* module_name(int kind) noexcept
{
    return kind < 0 ? "NONE" : interpreters[static_cast<std::size_t>(kind)].module->name;
}

bool tracing() noexcept
{
    return trace_on.load(std::memory_order_acquire);
}

void trace(const char* format, ...) noexcept
{
    std::va_list arguments;
    va_start(arguments, format);
    {
        const std::lock_guard lock(trace_name_mutex);
        if (std::strcmp(trace_name, "stderr") == 0) {
            std::vfprintf(stderr, format, arguments);
        } else if (std::FILE* file = std::fopen(trace_name, "a")) {
            std::vfprintf(file, format, arguments);
            std::fclose(file);
        }
    }
    va_end(arguments);
}

}  // namespace shunt
