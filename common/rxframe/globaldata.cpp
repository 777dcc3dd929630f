// The per-thread GlobalData record: creation, the tracked allocator, package start and
// termination, and the record's settings.
#include "platform.h"
#include "private_file.h"
#include "rxframe.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void *TrackedAllocate(GlobalData *gd, size_t size) noexcept {
  if (size > SIZE_MAX - sizeof(RxTrackedBlock)) return nullptr;
  auto *block = static_cast<RxTrackedBlock *>(std::malloc(sizeof(RxTrackedBlock) + size));
  if (!block) return nullptr;
  block->previous = nullptr;
  block->next = *gd->block_list;
  if (block->next) block->next->previous = block;
  *gd->block_list = block;
  return block + 1;
}

void TrackedRelease(GlobalData *gd, void *pointer) noexcept {
  if (!pointer) return;
  RxTrackedBlock *block = static_cast<RxTrackedBlock *>(pointer) - 1;
  // A pointer whose neighbours do not point back at it is no block of this record.
  if (block->previous ? block->previous->next != block : *gd->block_list != block) return;
  if (block->next && block->next->previous != block) return;
  if (block->previous)
    block->previous->next = block->next;
  else
    *gd->block_list = block->next;
  if (block->next) block->next->previous = block->previous;
  block->previous = block->next = nullptr;
  std::free(block);
}

bool IsTraceFile(const FILE *stream) noexcept { return stream && stream != stdout && stream != stderr; }

void CopyText(char *target, size_t size, const char *text) noexcept {
  std::strncpy(target, text, size - 1);
  target[size - 1] = '\0';
}

}  // namespace

GlobalData *GetGlobalData() noexcept {
  // Every call of every function comes here: a record that exists is found with one
  // look at the slot, which is only asked why it failed when it holds none.
  if (void *record = platform::ThreadSlotGet()) return static_cast<GlobalData *>(record);
  int code = 0;
  if (!platform::ThreadSlotReady(&code)) std::fprintf(stderr, "Unable to allocate thread local memory: %d\n", code);
  return nullptr;
}

GlobalData *CreateGlobalData(const RxPackage *package) noexcept {
  if (GlobalData *existing = GetGlobalData()) return existing;
  // GetGlobalData has reported a slot that cannot be made.
  if (!platform::ThreadSlotReady(nullptr)) return nullptr;

  auto *gd = static_cast<GlobalData *>(std::calloc(1, sizeof(GlobalData)));
  if (!gd) return nullptr;
  gd->block_list = new (std::nothrow) RxTrackedBlock *(nullptr);
  if (!gd->block_list) {
    std::free(gd);
    return nullptr;
  }
  gd->allocate = TrackedAllocate;
  gd->release = TrackedRelease;
  gd->package = package;
  if (package && package->create_package_data && package->create_package_data(gd) != 0) {
    delete gd->block_list;
    std::free(gd);
    return nullptr;
  }
  gd->thread = static_cast<uint32_t>(platform::ThreadId());
  platform::ThreadSlotSet(gd);
  return gd;
}

int ReleaseGlobalData() noexcept {
  GlobalData *gd = GetGlobalData();
  if (!gd) return 0;
  if (gd->package && gd->package->release_package_data) gd->package->release_package_data(gd);
  while (RxTrackedBlock *head = *gd->block_list) {
    gd->release(gd, head + 1);
    if (*gd->block_list == head) break;
  }
  if (IsTraceFile(gd->trace_stream)) std::fclose(gd->trace_stream);
  delete gd->block_list;
  std::free(gd);
  platform::ThreadSlotSet(nullptr);
  return 1;
}

GlobalData *StartRxPackage(GlobalData *gd, RxStart start, int *result) noexcept {
  if (!gd) return gd;
  const RxPackage *package = gd->package;
  RxSetTraceFile(gd, "stderr");
  if (package && package->constant_prefix) RxSetConstantPrefix(gd, package->constant_prefix);
  gd->terminated = 0;
  const char *flags = package && package->debug_variable ? platform::ScanEnv(package->debug_variable) : nullptr;
  if (flags) gd->run_flags |= static_cast<uint32_t>(std::atoi(flags));
  const char *file =
      package && package->debug_file_variable ? platform::ScanEnv(package->debug_file_variable) : nullptr;
  if (file) RxSetTraceFile(gd, file);
  if (start == RxStart::WithInitialiser && package && package->initialise) {
    int rc = package->initialise(gd);
    if (result) *result = rc;
  }
  return gd;
}

int TermRxPackage(GlobalData *gd, const char *name, int deregister) noexcept {
  if (!gd || gd->terminated) return 0;
  const RxPackage *package = gd->package;
  RxTraceInternal(gd, "TermRxPackage", "\"%s\",%d", name, deregister);
  if (deregister) {
    RxTraceInternal(gd, "DeregisterRxFunctions", "%d", 0);
    for (const RexxFunctionEntry *row = package ? package->functions : nullptr; row && row->mixed_case_name; ++row)
      RexxDeregisterFunction(row->function_name);
  }
  if (package && package->terminate) {
    int rc = package->terminate(gd);
    if (rc) {
      LeaveRxFunction(gd, "TermRxPackage", rc);
      return rc;
    }
  }
  if (package && package->environment) RexxDeregisterSubcom(package->environment, nullptr);
  LeaveRxFunction(gd, "TermRxPackage", 0);
  if (IsTraceFile(gd->trace_stream)) {
    std::fclose(gd->trace_stream);
    gd->trace_stream = nullptr;
  }
  gd->terminated = 1;
  return 0;
}

int RxSetTraceFile(GlobalData *gd, const char *name) noexcept {
  RxTraceInternal(gd, "RxSetTraceFile", "%s", name);
  if (IsTraceFile(gd->trace_stream)) std::fclose(gd->trace_stream);
  gd->trace_stream = nullptr;
  FILE *standard = std::strcmp(name, "stdout") == 0 ? stdout : std::strcmp(name, "stderr") == 0 ? stderr : nullptr;
  if (standard) {
    CopyText(gd->trace_file_name, sizeof gd->trace_file_name, name);
    gd->trace_stream = standard;
    return 0;
  }
  // A name the record cannot hold is refused rather than cut to another file's name.
  FILE *file = std::strlen(name) < sizeof gd->trace_file_name ? platform::OpenPrivateFile(name, true) : nullptr;
  if (file) {
    gd->trace_stream = file;
    CopyText(gd->trace_file_name, sizeof gd->trace_file_name, name);
    return 0;
  }
  RxWriteLine(gd, stderr, "ERROR: Could not open trace file: %s for writing. Defaulting to stderr!", name);
  gd->trace_stream = stderr;
  CopyText(gd->trace_file_name, sizeof gd->trace_file_name, "stderr");
  return 1;
}

bool RxIsTerminated(const GlobalData *gd) noexcept { return gd && gd->terminated; }

const char *RxGetTraceFile(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "RxGetTraceFile", nullptr);
  return gd->trace_file_name;
}

int RxSetConstantPrefix(GlobalData *gd, const char *text) noexcept {
  RxTraceInternal(gd, "RxSetConstantPrefix", "%s", text);
  if (std::strlen(text) >= sizeof gd->constant_prefix) {
    RxWriteLine(gd, stderr, "ERROR: Constant prefix is too long. It must be <= %d",
                static_cast<int>(sizeof gd->constant_prefix - 1));
    return 1;
  }
  std::memcpy(gd->previous_constant_prefix, gd->constant_prefix, sizeof gd->constant_prefix);
  CopyText(gd->constant_prefix, sizeof gd->constant_prefix, text);
  return 0;
}

const char *RxGetConstantPrefix(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "RxGetConstantPrefix", nullptr);
  return gd->constant_prefix;
}

void RxSetRunFlags(GlobalData *gd, unsigned flags) noexcept {
  RxTraceInternal(gd, "RxSetRunFlags", "%d", static_cast<int>(flags));
  gd->run_flags = flags;
}

unsigned RxGetRunFlags(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "RxGetRunFlags", nullptr);
  return gd->run_flags;
}

void RxSetAPIDLLName(GlobalData *gd, const char *name) noexcept {
  RxTraceInternal(gd, "RxSetAPIDLLName", "%s", name);
  CopyText(gd->api_module_name, sizeof gd->api_module_name, name);
}

void RxSetFunctionName(GlobalData *gd, const char *name) noexcept {
  CopyText(gd->current_function, sizeof gd->current_function, name);
  gd->current_function_source = nullptr;
}

const char *RxGetAPIDLLName(GlobalData *gd) noexcept {
  RxTraceInternal(gd, "RxGetAPIDLLName", nullptr);
  return gd->api_module_name;
}

int RxIsSaneIdentifier(GlobalData *gd, const char *text) noexcept {
  RxTraceInternal(gd, "RxIsSaneIdentifier", "Identifier: %s", text);
  for (const char *p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '!' || c == '$';
    bool digit = c >= '0' && c <= '9' && p != text;
    if (!letter && !digit) return 0;
  }
  return 1;
}
