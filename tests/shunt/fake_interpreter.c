/* A stand-in interpreter module for the bridge's tests.  Each build exports
 * the groups of API entries it is compiled with:
 *   FAKE_CORE      RexxStart, RexxVariablePool, the macro space, halt, trace
 *                  and termination entries
 *   FAKE_REGISTRY  the exit, subcommand, function and queue entries
 *   FAKE_EXTRAS    RexxCallBack, RexxAllocateMemory, RexxFreeMemory
 * Every entry prints "FAKE_TAG name" on standard output, so a test sees which
 * module a call reached, fills its output arguments with fixed values and
 * returns 0.  The arguments are otherwise ignored. */
#define INCL_REXXSAA
#include <rexxsaa.h>
#include <shunt.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#pragma GCC diagnostic ignored "-Wunused-parameter"

static void called(const char *entry) {
  printf("%s %s\n", FAKE_TAG, entry);
  fflush(stdout);
}

static void set_text(PRXSTRING string, const char *text) {
  if (string != NULL) {
    string->strptr = (char *)text;
    string->strlength = strlen(text);
  }
}

/* An entry with nothing to fill in. */
#define FAKE_ENTRY(name, parameters) \
  APIRET APIENTRY name parameters {  \
    called(__func__);                \
    return 0;                        \
  }

#ifdef FAKE_CORE
APIRET APIENTRY RexxStart(LONG ArgCount, PRXSTRING ArgList, PCSZ ProgramName, PRXSTRING Instore, PCSZ EnvName,
                          LONG CallType, PRXSYSEXIT Exits, PSHORT ReturnCode, PRXSTRING Result) {
  called(__func__);
  *ReturnCode = 7;
  set_text(Result, "ok");
  return 0;
}

/* Every request comes back with shvret 0x0c, fetches with the value "hello". */
APIRET APIENTRY RexxVariablePool(PSHVBLOCK RequestBlockList) {
  called(__func__);
  APIRET composite = 0;
  for (PSHVBLOCK block = RequestBlockList; block != NULL; block = block->shvnext) {
    block->shvret = RXSHV_TRUNC | RXSHV_BADN;
    if (block->shvcode == RXSHV_FETCH || block->shvcode == RXSHV_PRIV) {
      set_text(&block->shvvalue, "hello");
      block->shvvaluelen = block->shvvalue.strlength;
    }
    composite |= block->shvret;
  }
  return composite;
}

FAKE_ENTRY(RexxAddMacro, (PSZ FuncName, PSZ SourceFile, ULONG Position))
FAKE_ENTRY(RexxDropMacro, (PSZ FuncName))
FAKE_ENTRY(RexxSaveMacroSpace, (ULONG FuncCount, PSZ *FuncNames, PSZ MacroLibFile))
FAKE_ENTRY(RexxLoadMacroSpace, (ULONG FuncCount, PSZ *FuncNames, PSZ MacroLibFile))
FAKE_ENTRY(RexxReorderMacro, (PSZ FuncName, ULONG Position))
FAKE_ENTRY(RexxClearMacroSpace, (void))
FAKE_ENTRY(RexxSetHalt, (LONG pid, LONG tid))
FAKE_ENTRY(RexxSetTrace, (LONG pid, LONG tid))
FAKE_ENTRY(RexxResetTrace, (LONG pid, LONG tid))
FAKE_ENTRY(RexxDidRexxTerminate, (void))

APIRET APIENTRY RexxQueryMacro(PSZ FuncName, PUSHORT Position) {
  called(__func__);
  *Position = 2;
  return 0;
}

VOID APIENTRY RexxWaitForTermination(void) { called(__func__); }
#endif

#ifdef FAKE_REGISTRY
FAKE_ENTRY(RexxRegisterExitExe, (PCSZ EnvName, RexxExitHandler *EntryPoint, PUCHAR UserArea))
FAKE_ENTRY(RexxRegisterExitDll, (PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName, PUCHAR UserArea, ULONG DropAuth))
FAKE_ENTRY(RexxDeregisterExit, (PCSZ EnvName, PCSZ ModuleName))
FAKE_ENTRY(RexxQueryExit, (PCSZ ExitName, PCSZ ModuleName, PUSHORT Flag, PUCHAR UserArea))
FAKE_ENTRY(RexxRegisterSubcomExe, (PCSZ EnvName, RexxSubcomHandler *EntryPoint, PUCHAR UserArea))
FAKE_ENTRY(RexxRegisterSubcomDll, (PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName, PUCHAR UserArea, ULONG DropAuth))
FAKE_ENTRY(RexxDeregisterSubcom, (PCSZ EnvName, PCSZ ModuleName))
FAKE_ENTRY(RexxQuerySubcom, (PCSZ EnvName, PCSZ ModuleName, PUSHORT Flag, PUCHAR UserArea))
FAKE_ENTRY(RexxRegisterFunctionExe, (PCSZ Name, RexxFunctionHandler *EntryPoint))
FAKE_ENTRY(RexxRegisterFunctionDll, (PCSZ ExternalName, PCSZ LibraryName, PCSZ InternalName))
FAKE_ENTRY(RexxDeregisterFunction, (PCSZ Name))
FAKE_ENTRY(RexxQueryFunction, (PCSZ Name))
FAKE_ENTRY(RexxDeleteQueue, (PSZ QueueName))
FAKE_ENTRY(RexxAddQueue, (PSZ QueueName, PRXSTRING EntryData, ULONG AddFlag))

ULONG APIENTRY RexxCreateQueue(PSZ Buffer, ULONG BuffLen, PSZ RequestedName, ULONG *DupFlag) {
  called(__func__);
  snprintf(Buffer, BuffLen, "FAKEQ");
  *DupFlag = 1;
  return 0;
}

ULONG APIENTRY RexxQueryQueue(PSZ QueueName, ULONG *Count) {
  called(__func__);
  *Count = 3;
  return 0;
}

ULONG APIENTRY RexxPullQueue(PSZ QueueName, PRXSTRING DataBuf, PDATETIME TimeStamp, ULONG WaitFlag) {
  called(__func__);
  set_text(DataBuf, "item");
  return 0;
}
#endif

#ifdef FAKE_EXTRAS
APIRET APIENTRY RexxCallBack(PCSZ ProcedureName, LONG ArgCount, PRXSTRING ArgList, PSHORT ReturnCode,
                             PRXSTRING Result) {
  called(__func__);
  *ReturnCode = 5;
  set_text(Result, "back");
  return 0;
}

PVOID APIENTRY RexxAllocateMemory(ULONG size) {
  called(__func__);
  return malloc(size);
}

APIRET APIENTRY RexxFreeMemory(PVOID MemoryBlock) {
  called(__func__);
  free(MemoryBlock);
  return 0;
}
#endif
