// Start-up of the bridge: the trace settings, the choice and loading of an
// interpreter, the dispatch table, the bridge's own memory routines and the
// trace writer.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "bridge.h"
#include "private_file.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace shunt {
namespace {

constexpr const char *kBridgeVersion = "1.9";
constexpr const char *kBridgeDate = "2 Jan 2008";

// A module as the trace names it, and the files that dlopen() tries for it, in order.
struct Module {
  const char *name;
  std::array<const char *, 2> files;
};

constexpr Module kMartenModule{"MARTEN", {"libregina.so.3", "libregina.so"}};
constexpr Module kRexxModule{"REXX", {"librexx.so.4", "librexx.so"}};
constexpr Module kRexxapiModule{"REXXAPI", {"librexxapi.so.4", "librexxapi.so"}};

// A supported interpreter kind; the table is in search order and a kind is its row.
struct Interpreter {
  const Module *module;
  const char *selector;     // its SHUNT_INTERPRETER value, also the word the trace uses
  const Module *companion;  // searched for the entries that module lacks, or null
  bool own_memory;          // the bridge supplies RexxAllocateMemory and RexxFreeMemory
};

constexpr std::array<Interpreter, 2> kInterpreters{{
    {&kMartenModule, "marten", nullptr, false},
    {&kRexxModule, "objectrexx", &kRexxapiModule, true},
}};
static_assert(std::all_of(kInterpreters.begin(), kInterpreters.end(), [](const Interpreter &interpreter) {
  return interpreter.module != nullptr && interpreter.selector != nullptr;
}));

constexpr std::size_t kAllocateMemoryIndex = EntryIndex("RexxAllocateMemory");
constexpr std::size_t kFreeMemoryIndex = EntryIndex("RexxFreeMemory");
static_assert(kAllocateMemoryIndex < kEntryNames.size());
static_assert(kFreeMemoryIndex < kEntryNames.size());

constexpr std::size_t kTraceNameLimit = 255;

// -1 until an interpreter is loaded.  It is stored with release order after its
// dispatch row is complete and the row is never written again, so a reader that
// loads a kind with acquire order sees the whole row.
std::atomic<int> selected_kind{-1};
std::array<std::array<void *, kEntryNames.size()>, kInterpreters.size()> dispatch{};

// Serialises start-ups whose first calls coincide on several threads.
std::mutex startup_mutex;

std::atomic<bool> trace_on{false};
// Held while the name is read or rewritten: a start-up after a failed one
// rereads the environment while other threads may be tracing.
std::mutex trace_name_mutex;
char trace_name[kTraceNameLimit + 1] = "";

// The dlerror() text of a module that did not load, cut to the buffer.
using LoadError = std::array<char, 256>;

// Memory that crosses the API for the interpreters that do not export these
// routines.  Plain heap blocks: nothing stored in them is ever executed.
PVOID OwnAllocateMemory(ULONG size) noexcept { return std::malloc(size); }

APIRET OwnFreeMemory(PVOID block) noexcept {
  std::free(block);
  return 0;
}

// Why tracing stays off although SHUNT_TRACEFILE is set: said once a process.
void ReportTraceOff(const char *name, const char *reason) noexcept {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "shunt: SHUNT_TRACEFILE %.*s: %s; tracing is off\n", static_cast<int>(kTraceNameLimit), name,
               reason);
}

void ReadTraceSetting() noexcept {
  const char *name = std::getenv("SHUNT_TRACEFILE");
  if (name == nullptr) return;
  // A name longer than the limit is refused rather than cut, so that no
  // trace lands in a file nobody asked for.
  if (std::strlen(name) > kTraceNameLimit) {
    ReportTraceOff(name, "the name is too long");
    return;
  }
  if (std::strcmp(name, "stderr") != 0) {
    std::FILE *file = platform::OpenPrivateFile(name, true);
    if (!file) {
      ReportTraceOff(name, std::strerror(errno));
      return;
    }
    std::fclose(file);
  }
  {
    const std::lock_guard lock(trace_name_mutex);
    std::strcpy(trace_name, name);
  }
  trace_on.store(true, std::memory_order_release);
}

void *LoadModule(const Module &module, LoadError &error) noexcept {
  if (Tracing()) {
    // The described text: it names the start-up step and the service of the description.
    Trace("%s: Attempting to load \"%s\" using DosLoadModule()...", "FindInterpreter()", module.name);
  }
  for (const char *file : module.files) {
    if (void *handle = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
      return handle;
    }
    const char *reason = dlerror();
    std::snprintf(error.data(), error.size(), "%s", reason != nullptr ? reason : file);
  }
  return nullptr;
}

void ReportNotFound(const LoadError &error) noexcept {
  if (Tracing()) {
    Trace("not found: %s\n", error.data());
  }
}

void *LoadCompanion(const Module &companion) noexcept {
  LoadError error{};
  void *handle = LoadModule(companion, error);
  if (handle == nullptr) {
    // The interpreter goes on without it; its entries stay unavailable.
    std::fprintf(stderr, "Could not find \"%s\" Rexx DLL. Cannot continue.\n", companion.name);
    ReportNotFound(error);
  } else if (Tracing()) {
    Trace("found\n");
  }
  return handle;
}

void ResolveEntries(std::size_t kind, void *module, void *companion) noexcept {
  const Interpreter &interpreter = kInterpreters[kind];
  auto &row = dispatch[kind];
  for (std::size_t index = 0; index < kEntryNames.size(); ++index) {
    const char *name = kEntryNames[index];
    const char *looked_up_in = interpreter.module->name;
    void *entry = dlsym(module, name);
    if (entry == nullptr && companion != nullptr) {
      looked_up_in = interpreter.companion->name;
      entry = dlsym(companion, name);
    }
    if (Tracing()) {
      Trace("%s %s: Address %lx\n", looked_up_in, name, Address(entry));
    }
    row[index] = entry;
  }
  if (interpreter.own_memory) {
    row[kAllocateMemoryIndex] =
        reinterpret_cast<void *>(static_cast<decltype(&RexxAllocateMemory)>(&OwnAllocateMemory));
    row[kFreeMemoryIndex] = reinterpret_cast<void *>(static_cast<decltype(&RexxFreeMemory)>(&OwnFreeMemory));
  }
}

// Loads the kind's interpreter and fills its dispatch row; false when its
// module does not load.
bool LoadInterpreter(std::size_t kind) noexcept {
  const Interpreter &interpreter = kInterpreters[kind];
  LoadError error{};
  void *module = LoadModule(*interpreter.module, error);
  if (module == nullptr) {
    ReportNotFound(error);
    return false;
  }
  if (Tracing()) {
    Trace("found %s\n", interpreter.selector);
  }
  void *companion = interpreter.companion != nullptr ? LoadCompanion(*interpreter.companion) : nullptr;
  ResolveEntries(kind, module, companion);
  return true;
}

// The loaded kind, or -1; ends the process when SHUNT_INTERPRETER names a kind
// that is unknown or does not load.
int ChooseInterpreter() noexcept {
  const char *wanted = std::getenv("SHUNT_INTERPRETER");
  if (wanted == nullptr) {
    for (std::size_t kind = 0; kind < kInterpreters.size(); ++kind) {
      if (LoadInterpreter(kind)) {
        return static_cast<int>(kind);
      }
    }
    return -1;
  }
  for (std::size_t kind = 0; kind < kInterpreters.size(); ++kind) {
    if (std::strcmp(wanted, kInterpreters[kind].selector) == 0) {
      if (!LoadInterpreter(kind)) {
        std::fprintf(stderr, "Could not find \"%s\" Rexx DLL specified by SHUNT_INTERPRETER. Cannot continue.\n",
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

void StartUp() noexcept {
  const std::lock_guard lock(startup_mutex);
  if (selected_kind.load(std::memory_order_relaxed) >= 0) {
    return;  // a coinciding start-up on another thread has just loaded one
  }
  ReadTraceSetting();
  if (Tracing()) {
    Trace("Starting Shunt Version %s %s\n", kBridgeVersion, kBridgeDate);
  }
  const int kind = ChooseInterpreter();
  if (kind >= 0) {
    selected_kind.store(kind, std::memory_order_release);
  }
  if (Tracing()) {
    Trace("----------- Initialisation Complete - Program Execution Begins -----------\n");
  }
}

}  // namespace

int StartedKind() noexcept {
  int kind = selected_kind.load(std::memory_order_acquire);
  if (kind < 0) {
    StartUp();
    kind = selected_kind.load(std::memory_order_acquire);
  }
  return kind;
}

void *DispatchEntry(int kind, std::size_t index) noexcept {
  return kind < 0 ? nullptr : dispatch[static_cast<std::size_t>(kind)][index];
}

const char *ModuleName(int kind) noexcept {
  return kind < 0 ? "NONE" : kInterpreters[static_cast<std::size_t>(kind)].module->name;
}

bool Tracing() noexcept { return trace_on.load(std::memory_order_acquire); }

void Trace(const char *format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  {
    const std::lock_guard lock(trace_name_mutex);
    if (std::strcmp(trace_name, "stderr") == 0) {
      std::vfprintf(stderr, format, arguments);
    } else if (std::FILE *file = platform::OpenPrivateFile(trace_name, true)) {
      std::vfprintf(file, format, arguments);
      std::fclose(file);
    }
  }
  va_end(arguments);
}

}  // namespace shunt
