// Registration of the package with the interpreter, the default subcommand handler and
// the publication of package constants.
#include "bounded.h"
#include "rxframe.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

namespace {

const RexxFunctionEntry *Functions(const GlobalData *gd) noexcept {
  return gd->package ? gd->package->functions : nullptr;
}

// The exit status of a command as a shell reports it.
int ShellStatus(int wait_status) noexcept {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return wait_status;
}

void SetResultCode(PRXSTRING result, int code) noexcept {
  result->strlength = FormatBounded(result->strptr, RXFRAME_AUTOBUFLEN, "%d", code);
}
}  // namespace

int RegisterRxFunctions(GlobalData *gd, const char *prefix) noexcept {
  RxTraceInternal(gd, "RegisterRxFunctions", nullptr);
  for (const RexxFunctionEntry *row = Functions(gd); row && row->mixed_case_name; ++row) {
    APIRET rc = RexxRegisterFunctionExe(row->function_name, row->function_ptr);
    RxTraceInternal(gd, "RegisterRxFunctions", "%s-%d: Registered (EXE) %s with prefix of \"%s\" rc = %d",
                    RXFRAME_SOURCE, __LINE__, row->function_name, prefix ? prefix : "", static_cast<int>(rc));
    if (rc != RXFUNC_OK && rc != RXFUNC_DEFINED && rc != RXFUNC_NOTREG) return 1;
  }
  return 0;
}

int QueryRxFunction(GlobalData *gd, const char *name) noexcept {
  RxTraceInternal(gd, "QueryRxFunction", "%s", name);
  return RexxQueryFunction(name) == 0 ? 1 : 0;
}

int DeregisterRxFunctions(GlobalData *gd, int report) noexcept {
  RxTraceInternal(gd, "DeregisterRxFunctions", "%d", report);
  for (const RexxFunctionEntry *row = Functions(gd); row && row->mixed_case_name; ++row) {
    APIRET rc = RexxDeregisterFunction(row->function_name);
    if (report) RxWriteLine(gd, stderr, "Deregistering...%s - %d", row->function_name, static_cast<int>(rc));
  }
  return 0;
}

int RegisterRxSubcom(GlobalData *gd, RexxSubcomHandler *handler) noexcept {
  RxTraceInternal(gd, "RegisterRxSubcom", nullptr);
  if (!gd->package || !gd->package->environment) return 1;
  APIRET rc = RexxRegisterSubcomExe(gd->package->environment, handler ? handler : RxDefaultSubcomHandler, nullptr);
  return rc ? 1 : 0;
}

int RegisterRxInit(GlobalData *gd) noexcept {
  RexxExitHandler *handler = gd->package ? gd->package->init_exit : nullptr;
  const char *exit_name = gd->package && gd->package->init_exit_name ? gd->package->init_exit_name : "";
  RxTraceInternal(gd, "RegisterRxInit", "Name: %s Addr: %p", exit_name, reinterpret_cast<void *>(handler));
  if (!handler) return 0;
  int result = RexxRegisterExitExe(exit_name, handler, nullptr) ? 1 : 0;
  RxTraceInternal(gd, "RegisterRxInit", "returning %d", result);
  return result;
}

APIRET APIENTRY RxDefaultSubcomHandler(PRXSTRING command, PUSHORT flags, PRXSTRING result) noexcept {
  GlobalData *gd = GetGlobalData();
  char *copy = gd ? static_cast<char *>(gd->allocate(gd, command->strlength + 1)) : nullptr;
  if (!copy) {
    *flags = RXSUBCOM_ERROR;
    SetResultCode(result, 1002);
    return 0;
  }
  if (command->strlength) std::memcpy(copy, command->strptr, command->strlength);
  copy[command->strlength] = '\0';
  int status = std::system(copy);
  gd->release(gd, copy);
  // Only a command that could not be run at all is an error; its own exit status is RC.
  *flags = status < 0 ? RXSUBCOM_ERROR : RXSUBCOM_OK;
  SetResultCode(result, status < 0 ? status : ShellStatus(status));
  return 0;
}

int SetPackageConstants(GlobalData *gd, int drop) noexcept {
  RxTraceInternal(gd, "SetPackageConstants", "Drop: %d", drop);
  int rc = 0;
  for (const PackageConstant *row = gd->package ? gd->package->constants : nullptr; row && row->name; ++row) {
    char name[RXFRAME_PREFIX_SIZE + 64];
    if (drop)
      DropRexxVariable(gd, name, FormatBounded(name, sizeof name, "%s%s", gd->previous_constant_prefix, row->name));
    size_t name_length = FormatBounded(name, sizeof name, "%s%s", gd->constant_prefix, row->name);
    char value[RXFRAME_AUTOBUFLEN] = "";
    size_t value_length = 0;
    switch (row->kind) {
      case CONSTANT_NUMBER: value_length = FormatBounded(value, sizeof value, "%ld", row->numeric_value); break;
      case CONSTANT_TEXT: value_length = FormatBounded(value, sizeof value, "%s", row->text_value); break;
      case CONSTANT_REAL: value_length = FormatBounded(value, sizeof value, "%f", row->double_value); break;
      case CONSTANT_CHAR: value_length = FormatBounded(value, sizeof value, "%c", row->char_value); break;
    }
    rc = SetRexxVariable(gd, name, name_length, value, value_length);
  }
  return rc;
}
