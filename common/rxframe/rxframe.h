// The REXX external function package framework: per-thread state, registration with
// the interpreter, call tracing, argument conversion, variable access and results.
// Every operation takes the calling thread's GlobalData first.
//
// The framework knows no package of its own: a package describes itself once, in one
// constant RxPackage (its names, tables and hooks), and hands that to CreateGlobalData.
#pragma once

#define INCL_REXXSAA
#include <rexxsaa.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Operations the host program calls across the library boundary.
#define RXFRAME_API __attribute__((visibility("default")))
#define RXFRAME_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// The framework's own name in its trace lines.
inline constexpr const char *RXFRAME_SOURCE = "common/rxframe";

enum : unsigned {
  RUNFLAG_DEBUG = 1,     // variable-debugging lines
  RUNFLAG_VERBOSE = 2,   // "++" call, argument and exit lines
  RUNFLAG_INTERNAL = 4,  // ">>>>" internal lines
};

inline constexpr size_t RXFRAME_FUNCTION_NAME_SIZE = 100;
inline constexpr size_t RXFRAME_PREFIX_SIZE = 50;
inline constexpr size_t RXFRAME_FILE_NAME_SIZE = 255;
// Size of the interpreter's default result buffer.
inline constexpr size_t RXFRAME_AUTOBUFLEN = 256;

struct GlobalData;

using RxAllocateHook = void *(*)(GlobalData *, size_t);
using RxReleaseHook = void (*)(GlobalData *, void *);
using RxInitialiser = int (*)(GlobalData *);
using RxTerminator = int (*)(GlobalData *);
using RxCreatePackageData = int (*)(GlobalData *);
using RxReleasePackageData = void (*)(GlobalData *);

// Header of a tracked block; the caller's bytes follow it.
struct RxTrackedBlock {
  RxTrackedBlock *previous;
  RxTrackedBlock *next;
};

struct GlobalData {
  uint32_t thread;
  void *package_data;
  RxTrackedBlock **block_list;
  uint32_t run_flags;
  char current_function[RXFRAME_FUNCTION_NAME_SIZE];
  const char *current_function_source;  // the name current_function was last copied from
  char previous_constant_prefix[RXFRAME_PREFIX_SIZE];
  char constant_prefix[RXFRAME_PREFIX_SIZE];
  FILE *trace_stream;
  char trace_file_name[RXFRAME_FILE_NAME_SIZE];
  char api_module_name[RXFRAME_FILE_NAME_SIZE];
  int terminated;
  RxAllocateHook allocate;
  RxReleaseHook release;
  const struct RxPackage *package;  // what the record was created for; null for none
};

struct RexxFunctionEntry {
  const char *function_name;  // upper case, as registered
  RexxFunctionHandler *function_ptr;
  const char *mixed_case_name;  // null ends the table
  int flags;
  int reserved1;
  int reserved2;
  int reserved3;
};

enum PackageConstantKind { CONSTANT_NUMBER = 0, CONSTANT_TEXT = 1, CONSTANT_REAL = 2, CONSTANT_CHAR = 3 };

struct PackageConstant {
  const char *name;  // null ends the table
  int kind;
  long numeric_value;
  const char *text_value;
  double double_value;
  char char_value;
};

// A package built on the framework, as one constant record. Every member may be null
// (a table then counts as empty) except the names.
struct RxPackage {
  const char *name;                 // the package's own name
  const char *environment;          // its subcommand environment, and the host's name in traces
  const char *debug_variable;       // environment variable of run flags to add at every start
  const char *debug_file_variable;  // environment variable naming a trace file
  const char *constant_prefix;      // prefix of the published constants
  const RexxFunctionEntry *functions;
  const PackageConstant *constants;
  const char *init_exit_name;  // the initialisation exit and its handler
  RexxExitHandler *init_exit;
  RxInitialiser initialise;  // run by StartRxPackage when asked
  RxTerminator terminate;    // run by TermRxPackage
  // The package's own state, made and released with each thread's record; create
  // returns 0 on success.
  RxCreatePackageData create_package_data;
  RxReleasePackageData release_package_data;
};

// --- State and lifecycle ---------------------------------------------------------
// The calling thread's record, created for package on first use (a record that exists
// is returned as it is).
RXFRAME_API GlobalData *CreateGlobalData(const RxPackage *package) noexcept;
RXFRAME_API GlobalData *GetGlobalData() noexcept;
RXFRAME_API int ReleaseGlobalData() noexcept;
enum class RxStart { Plain, WithInitialiser };
// The package start: trace stream, constant prefix, the environment's settings and, when
// asked, the package's initialiser, whose result goes to *result.
RXFRAME_API GlobalData *StartRxPackage(GlobalData *gd, RxStart start, int *result) noexcept;
// The package termination; name is shown in its trace line only.
RXFRAME_API int TermRxPackage(GlobalData *gd, const char *name, int deregister) noexcept;
RXFRAME_API bool RxIsTerminated(const GlobalData *gd) noexcept;
RXFRAME_API int RxSetTraceFile(GlobalData *gd, const char *name) noexcept;
RXFRAME_API const char *RxGetTraceFile(GlobalData *gd) noexcept;
RXFRAME_API int RxSetConstantPrefix(GlobalData *gd, const char *text) noexcept;
RXFRAME_API const char *RxGetConstantPrefix(GlobalData *gd) noexcept;
RXFRAME_API void RxSetRunFlags(GlobalData *gd, unsigned flags) noexcept;
RXFRAME_API unsigned RxGetRunFlags(GlobalData *gd) noexcept;
RXFRAME_API void RxSetAPIDLLName(GlobalData *gd, const char *name) noexcept;
// The name of the function now running, for a function entered without EnterRxFunction.
void RxSetFunctionName(GlobalData *gd, const char *name) noexcept;
RXFRAME_API const char *RxGetAPIDLLName(GlobalData *gd) noexcept;
int RxIsSaneIdentifier(GlobalData *gd, const char *text) noexcept;

// --- Registration, subcommand handler, constants -----------------------------------
// Each works on the tables and names of the record's package.
RXFRAME_API int RegisterRxFunctions(GlobalData *gd, const char *prefix) noexcept;
int QueryRxFunction(GlobalData *gd, const char *name) noexcept;
RXFRAME_API int DeregisterRxFunctions(GlobalData *gd, int report) noexcept;
RXFRAME_API int RegisterRxSubcom(GlobalData *gd, RexxSubcomHandler *handler) noexcept;
RXFRAME_API int RegisterRxInit(GlobalData *gd) noexcept;
int SetPackageConstants(GlobalData *gd, int drop) noexcept;
APIRET APIENTRY RxDefaultSubcomHandler(PRXSTRING command, PUSHORT flags, PRXSTRING result) noexcept;

// The interpreter's version text, written into buffer (at least 1024 bytes).
inline constexpr size_t RXFRAME_VERSION_TEXT_SIZE = 1024;
RXFRAME_API void QueryInterpreterVersion(char *buffer) noexcept;

// --- Tracing -----------------------------------------------------------------------
// Makes name the current function; a name is recognised by its address, so it must not
// change while it is the current one (the names of a function table never do).
RXFRAME_API GlobalData *EnterRxFunction(GlobalData *gd, const char *name, ULONG argc, PRXSTRING argv) noexcept;
RXFRAME_API long LeaveRxFunction(GlobalData *gd, const char *name, long code) noexcept;
void RxTraceCall(GlobalData *gd, const char *name, const char *format, ...) noexcept RXFRAME_PRINTF(3, 4);
void RxTraceInternal(GlobalData *gd, const char *name, const char *format, ...) noexcept RXFRAME_PRINTF(3, 4);
void RxTraceError(GlobalData *gd, const char *name, const char *format, ...) noexcept RXFRAME_PRINTF(3, 4);
RXFRAME_API void RxWriteLine(GlobalData *gd, FILE *stream, const char *format, ...) noexcept RXFRAME_PRINTF(3, 4);

// --- Argument checking and conversion ------------------------------------------------
// Writes the error line of an argument count outside minimum to maximum (0: no
// maximum); 1.
int RxReportArgumentCount(GlobalData *gd, const char *name, int argc, int minimum, int maximum) noexcept;
// 0 when argc is within minimum to maximum, else RxReportArgumentCount's 1. Inline:
// every call of every function checks its count.
inline int RxCheckArgumentCount(GlobalData *gd, const char *name, int argc, int minimum, int maximum) noexcept {
  if (argc >= minimum && (maximum == 0 || argc <= maximum)) return 0;
  return RxReportArgumentCount(gd, name, argc, minimum, maximum);
}
int RxStrToBool(GlobalData *gd, const RXSTRING *arg, int *result) noexcept;
int RxStrToInt(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept;
int RxStrToShort(GlobalData *gd, const RXSTRING *arg, int16_t *result) noexcept;
int RxStrToUInt(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept;
int RxStrToLong(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept;
int RxStrToULong(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept;
int RxStrToLongLong(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept;
int RxStrToINT8(GlobalData *gd, const RXSTRING *arg, int8_t *result) noexcept;
int RxStrToUINT8(GlobalData *gd, const RXSTRING *arg, uint8_t *result) noexcept;
int RxStrToINT16(GlobalData *gd, const RXSTRING *arg, int16_t *result) noexcept;
int RxStrToUINT16(GlobalData *gd, const RXSTRING *arg, uint16_t *result) noexcept;
int RxStrToINT32(GlobalData *gd, const RXSTRING *arg, int32_t *result) noexcept;
int RxStrToUINT32(GlobalData *gd, const RXSTRING *arg, uint32_t *result) noexcept;
int RxStrToINT64(GlobalData *gd, const RXSTRING *arg, int64_t *result) noexcept;
int RxStrToUINT64(GlobalData *gd, const RXSTRING *arg, uint64_t *result) noexcept;
int RxStrToDouble(GlobalData *gd, const RXSTRING *arg, double *result) noexcept;
int RxStrToFloat(GlobalData *gd, const RXSTRING *arg, float *result) noexcept;
int RxStrToPointer(GlobalData *gd, const RXSTRING *arg, void **result) noexcept;
int RxBinaryStringToUINT8(GlobalData *gd, const RXSTRING *arg, uint8_t *result) noexcept;
// Compares count bytes with the letters A to Z folded to lower case; the difference of
// the first bytes that differ so folded, as signed chars. Inline: the name lookups
// compare many rows for every call.
inline int RxCompareNoCase(GlobalData *, const char *one, const char *two, int count) noexcept {
  auto fold = [](char c) noexcept { return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (int i = 0; i < count; ++i) {
    // Names mostly come in the table's case: equal bytes need no folding.
    if (one[i] == two[i]) continue;
    const int difference = fold(one[i]) - fold(two[i]);
    if (difference != 0) return difference;
  }
  return 0;
}
char *RxStrToUpper(GlobalData *gd, char *text) noexcept;

// --- REXX variable access ------------------------------------------------------------
// Whether a character may stand in a variable's name: the interpreter refuses a name
// with any other (a blank, "=", "-", a control character, a NUL byte).
constexpr bool RxIsSymbolCharacter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '!' ||
         c == '?' || c == '_' || c == '$' || c == '#' || c == '@';
}

// Whether a text can begin the names of variables: symbol characters only, the first
// not "." (the empty text can).
inline bool RxIsNamePrefix(const char *text, size_t length) noexcept {
  if (length && (!text || text[0] == '.')) return false;
  for (size_t i = 0; i < length; ++i)
    if (!RxIsSymbolCharacter(text[i])) return false;
  return true;
}

// Whether an argument names a stem: a name prefix that ends with ".".
inline bool RxIsStemName(const RXSTRING &arg) noexcept {
  return arg.strptr && arg.strlength > 0 && arg.strptr[arg.strlength - 1] == '.' &&
         RxIsNamePrefix(arg.strptr, arg.strlength);
}

// Sets the variable, its name upper-cased in place first.
int SetRexxVariable(GlobalData *gd, char *name, size_t name_length, const char *value, size_t value_length) noexcept;
// One set request of the variable pool: 0 when the variable was set (new or not), else
// the pool's result.
inline ULONG RxSetInPool(const char *name, size_t name_length, const char *value, size_t value_length) noexcept {
  SHVBLOCK request;
  request.shvnext = nullptr;
  request.shvname = {name_length, const_cast<char *>(name)};
  request.shvnamelen = name_length;
  request.shvvalue = {value_length, const_cast<char *>(value)};
  request.shvvaluelen = value_length;
  request.shvcode = RXSHV_SET;
  request.shvret = 0;
  const ULONG rc = RexxVariablePool(&request);
  return rc == RXSHV_NEWV ? 0 : rc;
}
// SetUpperCaseRexxVariable with its trace and debugging lines.
int SetTracedRexxVariable(GlobalData *gd, const char *name, size_t name_length, const char *value,
                          size_t value_length) noexcept;
// Sets a variable whose name is in upper case already. Inline: it runs for every element
// of a stem, and the lines are prepared only when one is written.
inline int SetUpperCaseRexxVariable(GlobalData *gd, const char *name, size_t name_length, const char *value,
                                    size_t value_length) noexcept {
  if (!value) {
    value = "";
    value_length = 0;
  }
  if (gd->run_flags & (RUNFLAG_DEBUG | RUNFLAG_INTERNAL))
    return SetTracedRexxVariable(gd, name, name_length, value, value_length);
  return RxSetInPool(name, name_length, value, value_length) == 0 ? 0 : 1;
}
int SetRexxVariableNumber(GlobalData *gd, const RXSTRING *name, long value) noexcept;
RXSTRING *GetRexxVariable(GlobalData *gd, const char *name, RXSTRING *value, int suffix) noexcept;
// The same for a name of the given length.
RXSTRING *GetRexxVariable(GlobalData *gd, const char *name, size_t length, RXSTRING *value, int suffix) noexcept;
// Fetches the variable name (of the given length, followed by suffix in decimal) into
// buffer, which has room for capacity bytes, with no block allocated: its length (the
// value is followed by a NUL byte); -1 when it is unset or cannot be fetched; -2 when
// value and NUL do not fit (buffer then holds the value's first bytes).
inline constexpr long long RXFRAME_FETCH_UNSET = -1;
inline constexpr long long RXFRAME_FETCH_LONGER = -2;
long long FetchRexxVariableInto(GlobalData *gd, const char *name, size_t length, int suffix, char *buffer,
                                size_t capacity) noexcept;
int *GetRexxVariableNumber(GlobalData *gd, const char *name, int *value, int suffix) noexcept;
int GetRexxVariableULong(GlobalData *gd, const char *name, unsigned long *value, int suffix) noexcept;
int DropRexxVariable(GlobalData *gd, char *name, size_t name_length) noexcept;
// The largest element count a stem may have.
inline constexpr long RXFRAME_MAX_STEM_COUNT = 2147483647;
// A stem's count (its element 0), fetched and traced as GetRexxVariableNumber does it: a
// whole number from 0 to RXFRAME_MAX_STEM_COUNT, or -1 when the element is unset or
// holds anything else (a sign, a fraction, a number past the limit).
long GetRexxStemCount(GlobalData *gd, const char *stem, size_t length) noexcept;
int RxStemToStringArray(GlobalData *gd, const RXSTRING *stem, char ***array) noexcept;
int RxStemToIntArray(GlobalData *gd, const RXSTRING *stem, int **array) noexcept;
int RxStemToShortArray(GlobalData *gd, const RXSTRING *stem, int16_t **array) noexcept;

// --- Returning results ---------------------------------------------------------------
int RxReturn(GlobalData *gd, PRXSTRING result) noexcept;
int RxReturnHex(GlobalData *gd, PRXSTRING result) noexcept;
int RxReturnNumber(GlobalData *gd, PRXSTRING result, long value) noexcept;
int RxReturnUnsignedNumber(GlobalData *gd, PRXSTRING result, unsigned long value) noexcept;
int RxReturnLongLong(GlobalData *gd, PRXSTRING result, int32_t value) noexcept;
int RxReturnINT8(GlobalData *gd, PRXSTRING result, int8_t value) noexcept;
int RxReturnUINT8(GlobalData *gd, PRXSTRING result, uint8_t value) noexcept;
int RxReturnINT16(GlobalData *gd, PRXSTRING result, int16_t value) noexcept;
int RxReturnUINT16(GlobalData *gd, PRXSTRING result, uint16_t value) noexcept;
int RxReturnINT32(GlobalData *gd, PRXSTRING result, int32_t value) noexcept;
int RxReturnUINT32(GlobalData *gd, PRXSTRING result, uint32_t value) noexcept;
int RxReturnINT64(GlobalData *gd, PRXSTRING result, int64_t value) noexcept;
int RxReturnUINT64(GlobalData *gd, PRXSTRING result, uint64_t value) noexcept;
int RxReturnDouble(GlobalData *gd, PRXSTRING result, double value) noexcept;
int RxReturnFloat(GlobalData *gd, PRXSTRING result, float value) noexcept;
int RxReturnPointer(GlobalData *gd, PRXSTRING result, const void *value) noexcept;
int RxReturnString(GlobalData *gd, PRXSTRING result, const char *text) noexcept;
// With free nonzero the source is released after the copy; it must be an interpreter
// block (platform::AllocInterpreterBlock).
int RxReturnStringAndFree(GlobalData *gd, PRXSTRING result, char *text, int free) noexcept;
// The same for a text whose length (up to its terminating NUL) the caller knows.
int RxReturnStringAndFree(GlobalData *gd, PRXSTRING result, char *text, size_t length, int free) noexcept;
int RxReturnDataAndFree(GlobalData *gd, PRXSTRING result, void *data, size_t length, int free) noexcept;
