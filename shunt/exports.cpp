// The exported SAA API: every entry starts the bridge if needed, traces its
// arguments, calls the same-named entry of the loaded interpreter with its own
// arguments and traces the result.  Pointer fields show the whole address (in
// hexadecimal, or in decimal where the field is a decimal one); a null text
// shows as NULL.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "bridge.hpp"
#include "shunt.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace shunt {
namespace {

// The two leading fields of every "in" line.
struct Call {
    const char* module;  // of the selected kind
    const char* label;   // the export's name followed by "()"
};

// The result of an export that returns nothing.
struct NoResult {};

template <typename Function>
struct Signature;

template <typename R, typename... Arguments>
struct Signature<R(Arguments...)> {
    using Result = std::conditional_t<std::is_void_v<R>, NoResult, R>;
};

template <typename Function>
using ResultOf = typename Signature<Function>::Result;

// The forwarding common to all exports.  Function is the export's own type,
// so the interpreter's entry is called with exactly the export's signature.
template <typename Function, std::size_t Index, typename InLine, typename ResultLine, typename... Arguments>
ResultOf<Function> forward(const char* label, ResultOf<Function> not_available, InLine write_in_line,
                           ResultLine write_result_line, Arguments... arguments) noexcept
{
    static_assert(Index < entry_names.size(), "not an API entry");
    ResultOf<Function> result = not_available;
    const int kind = started_kind();
    if (tracing()) {
        write_in_line(Call{module_name(kind), label});
    }
    if (void* entry = dispatch_entry(kind, Index)) {
        auto* function = reinterpret_cast<Function*>(entry);
        if constexpr (std::is_same_v<ResultOf<Function>, NoResult>) {
            function(arguments...);
        } else {
            result = function(arguments...);
        }
    }
    if (tracing()) {
        write_result_line(result);
    }
    return result;
}

#define SHUNT_FORWARD(name, ...) forward<decltype(name), entry_index(#name)>(#name "()", __VA_ARGS__)

constexpr std::size_t call_back_index = entry_index("RexxCallBack");
static_assert(call_back_index < entry_names.size());

const char* text(const char* value) noexcept
{
    return value != nullptr ? value : "NULL";
}

// An RXSTRING as "%.*s" shows it: bounded by its length, empty when it has no text.
struct Shown {
    int length;
    const char* text;
};

// A length as the precision of "%.*s".
int precision(ULONG length) noexcept
{
    return static_cast<int>(std::min<ULONG>(length, INT_MAX));
}

Shown shown(const RXSTRING* string) noexcept
{
    if (string == nullptr || string->strptr == nullptr) {
        return {0, ""};
    }
    return {precision(string->strlength), string->strptr};
}

void result_line(APIRET result) noexcept
{
    trace("<=> Result: %ld\n", static_cast<long>(result));
}

void hex_result_line(unsigned long result) noexcept
{
    trace(": Result: %lx\n", result);
}

void bare_in_line(Call call) noexcept
{
    trace("%s %s:", call.module, call.label);
}

// RexxStart, RexxCallBack: the return code shows the value the caller's
// pointer refers to, 0 when there is none.
auto program_result_line(PSHORT return_code, PRXSTRING result_string) noexcept
{
    return [=](APIRET result) {
        const Shown value = shown(result_string);
        trace("<=> ReturnCode %d ResultString \"%.*s\" Result: %ld\n", return_code != nullptr ? *return_code : 0,
              value.length, value.text, static_cast<long>(result));
    };
}

// RexxCreateQueue, RexxQueryQueue: the result, then their own details.
void queue_result_prefix(ULONG result) noexcept
{
    trace("<=> Result: %ld ", static_cast<long>(result));
}

void line_end() noexcept
{
    trace("\n");
}

auto handler_registration_line(PCSZ env_name, unsigned long entry_point, PUCHAR user_area) noexcept
{
    return [=](Call call) {
        trace("%s %s: EnvName \"%s\" EntryPoint %lx UserArea %lx ", call.module, call.label, text(env_name),
              entry_point, address(user_area));
    };
}

auto module_registration_line(PCSZ env_name, PCSZ module_name, PCSZ procedure_name, PUCHAR user_area,
                              ULONG drop_auth) noexcept
{
    return [=](Call call) {
        trace("%s %s: EnvName \"%s\" ModuleName \"%s\" ProcedureName \"%s\" UserArea %lx DropAuth %lu ", call.module,
              call.label, text(env_name), text(module_name), text(procedure_name), address(user_area), drop_auth);
    };
}

auto deregistration_line(PCSZ env_name, PCSZ module_name) noexcept
{
    return [=](Call call) {
        trace("%s %s: EnvName \"%s\" ModuleName \"%s\" ", call.module, call.label, text(env_name), text(module_name));
    };
}

auto registration_query_line(PCSZ env_name, PCSZ module_name, PUSHORT flag, PUCHAR user_area) noexcept
{
    return [=](Call call) {
        trace("%s %s: EnvName \"%s\" ModuleName \"%s\" Flag %lu UserArea %lx ", call.module, call.label,
              text(env_name), text(module_name), address(flag), address(user_area));
    };
}

auto function_name_line(PCSZ name) noexcept
{
    return [=](Call call) { trace("%s %s: %s ", call.module, call.label, text(name)); };
}

auto macro_space_line(ULONG count, PSZ* names, PSZ file) noexcept
{
    return [=](Call call) {
        trace("%s %s: FuncCount %lu MacroLibFile \"%s\" ", call.module, call.label, count, text(file));
        if (count != 0 && names != nullptr) {
            for (ULONG index = 0; index < count; ++index) {
                trace("%s %s: FuncName \"%s\" ", call.module, call.label, text(names[index]));
            }
        }
    };
}

auto process_line(LONG pid, LONG tid) noexcept
{
    return [=](Call call) { trace("%s %s: pid: %ld tid: %ld ", call.module, call.label, pid, tid); };
}

// The variable-pool requests that get trace lines; the blanks align the names.
struct Request {
    UCHAR code;
    const char* in;
    const char* out;
    bool value_in;   // the "in" line shows the value given
    bool value_out;  // the "out" line shows the value returned
};

constexpr std::array<Request, 8> requests{{
    {RXSHV_SET, "in    RXSHV_SET", "out   RXSHV_SET", true, false},
    {RXSHV_FETCH, "in  RXSHV_FETCH", "out RXSHV_FETCH", false, true},
    {RXSHV_DROPV, "in  RXSHV_DROPV", "out RXSHV_DROPV", false, false},
    {RXSHV_SYSET, "in  RXSHV_SYSET", "out RXSHV_SYSET", true, false},
    {RXSHV_SYDRO, "in  RXSHV_SYDRO", "out RXSHV_SYDRO", false, false},
    {RXSHV_NEXTV, "in  RXSHV_NEXTV", "out RXSHV_NEXTV", false, false},
    {RXSHV_PRIV, "in   RXSHV_PRIV", "out  RXSHV_PRIV", false, true},
    {RXSHV_EXIT, "in   RXSHV_EXIT", "out  RXSHV_EXIT", false, false},
}};
static_assert(std::all_of(requests.begin(), requests.end(),
                          [](const Request& request) { return request.in != nullptr && request.out != nullptr; }));

const Request* request_of(const SHVBLOCK& block) noexcept
{
    const auto* row = std::find_if(requests.begin(), requests.end(),
                                   [&](const Request& request) { return request.code == block.shvcode; });
    return row != requests.end() ? row : nullptr;
}

void request_in_line(const SHVBLOCK& block) noexcept
{
    const Request* request = request_of(block);
    if (request == nullptr) {
        return;
    }
    const Shown name = shown(&block.shvname);
    if (request->value_in) {
        const Shown value = shown(&block.shvvalue);
        trace("%s: shvname: \"%.*s\" shvnamelen: %lu shvvalue: \"%.*s\" shvvaluelen: %lu\n", request->in, name.length,
              name.text, block.shvnamelen, value.length, value.text, block.shvvaluelen);
    } else {
        trace("%s: shvname: \"%.*s\" shvnamelen: %lu\n", request->in, name.length, name.text, block.shvnamelen);
    }
}

void request_out_line(const SHVBLOCK& block) noexcept
{
    const Request* request = request_of(block);
    if (request == nullptr) {
        return;
    }
    if (request->value_out) {
        const Shown value = shown(&block.shvvalue);
        trace("%s: shvret: %x shvvalue: \"%.*s\"(%lu) shvvaluelen: %lu\n", request->out, block.shvret, value.length,
              value.text, block.shvvalue.strlength, block.shvvaluelen);
    } else {
        trace("%s: shvret: %x\n", request->out, block.shvret);
    }
}

}  // namespace
}  // namespace shunt

using namespace shunt;

extern "C" {

APIRET APIENTRY RexxStart(LONG ArgCount, PRXSTRING ArgList, PCSZ ProgramName, PRXSTRING Instore, PCSZ EnvName,
                          LONG CallType, PRXSYSEXIT Exits, PSHORT ReturnCode, PRXSTRING Result)
{
    return SHUNT_FORWARD(
        RexxStart, 30,
        [=](Call call) {
            trace("%s %s: ArgCount: %ld ArgList: %lx ProgramName: \"%s\" Instore: %lx EnvName: \"%s\" Calltype: %ld "
                  "Exits: %lx ReturnCode: %lx Result: %lx",
                  call.module, call.label, ArgCount, address(ArgList), text(ProgramName), address(Instore),
                  text(EnvName), CallType, address(Exits), address(ReturnCode), address(Result));
        },
        program_result_line(ReturnCode, Result), ArgCount, ArgList, ProgramName, Instore, EnvName, CallType, Exits,
        ReturnCode, Result);
}

APIRET APIENTRY RexxCallBack(PCSZ ProcedureName, LONG ArgCount, PRXSTRING ArgList, PSHORT ReturnCode,
                             PRXSTRING Result)
{
    return SHUNT_FORWARD(
        RexxCallBack, 1,
        [=](Call call) {
            trace("%s %s: ProcedureName: \"%s\" ArgCount: %ld ArgList: %lx ReturnCode: %lx Result: %lx", call.module,
                  call.label, text(ProcedureName), ArgCount, address(ArgList), address(ReturnCode), address(Result));
        },
        program_result_line(ReturnCode, Result), ProcedureName, ArgCount, ArgList, ReturnCode, Result);
}

APIRET APIENTRY RexxRegisterExitExe(PCSZ EnvName, RexxExitHandler* EntryPoint, PUCHAR UserArea)
{
    return SHUNT_FORWARD(RexxRegisterExitExe, 30, handler_registration_line(EnvName, address(EntryPoint), UserArea),
                         result_line, EnvName, EntryPoint, UserArea);
}

APIRET APIENTRY RexxRegisterSubcomExe(PCSZ EnvName, RexxSubcomHandler* EntryPoint, PUCHAR UserArea)
{
    return SHUNT_FORWARD(RexxRegisterSubcomExe, 30, handler_registration_line(EnvName, address(EntryPoint), UserArea),
                         result_line, EnvName, EntryPoint, UserArea);
}

APIRET APIENTRY RexxRegisterExitDll(PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName, PUCHAR UserArea,
                                    ULONG DropAuth)
{
    return SHUNT_FORWARD(RexxRegisterExitDll, 30,
                         module_registration_line(EnvName, ModuleName, ProcedureName, UserArea, DropAuth), result_line,
                         EnvName, ModuleName, ProcedureName, UserArea, DropAuth);
}

APIRET APIENTRY RexxRegisterSubcomDll(PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName, PUCHAR UserArea,
                                      ULONG DropAuth)
{
    return SHUNT_FORWARD(RexxRegisterSubcomDll, 30,
                         module_registration_line(EnvName, ModuleName, ProcedureName, UserArea, DropAuth), result_line,
                         EnvName, ModuleName, ProcedureName, UserArea, DropAuth);
}

APIRET APIENTRY RexxDeregisterExit(PCSZ EnvName, PCSZ ModuleName)
{
    return SHUNT_FORWARD(RexxDeregisterExit, 30, deregistration_line(EnvName, ModuleName), result_line, EnvName,
                         ModuleName);
}

APIRET APIENTRY RexxDeregisterSubcom(PCSZ EnvName, PCSZ ModuleName)
{
    return SHUNT_FORWARD(RexxDeregisterSubcom, 30, deregistration_line(EnvName, ModuleName), result_line, EnvName,
                         ModuleName);
}

APIRET APIENTRY RexxQueryExit(PCSZ ExitName, PCSZ ModuleName, PUSHORT Flag, PUCHAR UserArea)
{
    return SHUNT_FORWARD(RexxQueryExit, 30, registration_query_line(ExitName, ModuleName, Flag, UserArea),
                         result_line, ExitName, ModuleName, Flag, UserArea);
}

APIRET APIENTRY RexxQuerySubcom(PCSZ EnvName, PCSZ ModuleName, PUSHORT Flag, PUCHAR UserArea)
{
    return SHUNT_FORWARD(RexxQuerySubcom, 30, registration_query_line(EnvName, ModuleName, Flag, UserArea),
                         result_line, EnvName, ModuleName, Flag, UserArea);
}

APIRET APIENTRY RexxRegisterFunctionExe(PCSZ Name, RexxFunctionHandler* EntryPoint)
{
    return SHUNT_FORWARD(
        RexxRegisterFunctionExe, 30,
        [=](Call call) {
            trace("%s %s: Name \"%s\" Entrypoint %lx ", call.module, call.label, text(Name), address(EntryPoint));
        },
        result_line, Name, EntryPoint);
}

APIRET APIENTRY RexxRegisterFunctionDll(PCSZ ExternalName, PCSZ LibraryName, PCSZ InternalName)
{
    return SHUNT_FORWARD(
        RexxRegisterFunctionDll, 30,
        [=](Call call) {
            trace("%s %s: External %s Library %s Internal %s ", call.module, call.label, text(ExternalName),
                  text(LibraryName), text(InternalName));
        },
        result_line, ExternalName, LibraryName, InternalName);
}

APIRET APIENTRY RexxDeregisterFunction(PCSZ Name)
{
    return SHUNT_FORWARD(RexxDeregisterFunction, 30, function_name_line(Name), result_line, Name);
}

APIRET APIENTRY RexxQueryFunction(PCSZ Name)
{
    return SHUNT_FORWARD(RexxQueryFunction, 30, function_name_line(Name), result_line, Name);
}

APIRET APIENTRY RexxVariablePool(PSHVBLOCK RequestBlockList)
{
    return SHUNT_FORWARD(
        RexxVariablePool, RXSHV_NOAVL,
        [=](Call call) {
            trace("%s %s: RequestBlockList %lx\n", call.module, call.label, address(RequestBlockList));
            for (const SHVBLOCK* block = RequestBlockList; block != nullptr; block = block->shvnext) {
                request_in_line(*block);
            }
        },
        [=](APIRET result) {
            for (const SHVBLOCK* block = RequestBlockList; block != nullptr; block = block->shvnext) {
                request_out_line(*block);
            }
            result_line(result);
        },
        RequestBlockList);
}

PVOID APIENTRY RexxAllocateMemory(ULONG Size)
{
    return SHUNT_FORWARD(
        RexxAllocateMemory, nullptr, [=](Call call) { trace("%s %s: %lu", call.module, call.label, Size); },
        [](PVOID block) { hex_result_line(address(block)); }, Size);
}

APIRET APIENTRY RexxFreeMemory(PVOID MemoryBlock)
{
    return SHUNT_FORWARD(
        RexxFreeMemory, 30, [=](Call call) { trace("%s %s: %lx", call.module, call.label, address(MemoryBlock)); },
        hex_result_line, MemoryBlock);
}

ULONG APIENTRY RexxCreateQueue(PSZ Buffer, ULONG BuffLen, PSZ RequestedName, ULONG* DupFlag)
{
    return SHUNT_FORWARD(
        RexxCreateQueue, 9,
        [=](Call call) {
            trace("%s %s: Buffer: %lx BuffLen: %lu RequestedName: \"%s\" DupFlag: %lu ", call.module, call.label,
                  address(Buffer), BuffLen, text(RequestedName), address(DupFlag));
        },
        [=](ULONG result) {
            queue_result_prefix(result);
            if (result == 0 && Buffer != nullptr) {
                trace("Buffer: \"%.*s\" DupFlag: %lu\n", precision(BuffLen), Buffer, DupFlag != nullptr ? *DupFlag : 0);
            } else {
                line_end();
            }
        },
        Buffer, BuffLen, RequestedName, DupFlag);
}

ULONG APIENTRY RexxDeleteQueue(PSZ QueueName)
{
    return SHUNT_FORWARD(
        RexxDeleteQueue, 9,
        [=](Call call) { trace("%s %s: QueueName: \"%s\" ", call.module, call.label, text(QueueName)); }, result_line,
        QueueName);
}

ULONG APIENTRY RexxQueryQueue(PSZ QueueName, ULONG* Count)
{
    return SHUNT_FORWARD(
        RexxQueryQueue, 9,
        [=](Call call) {
            trace("%s %s: QueueName: \"%s\" Count: %lx ", call.module, call.label, text(QueueName), address(Count));
        },
        [=](ULONG result) {
            queue_result_prefix(result);
            if (result == 0 && Count != nullptr) {
                trace("Count: %lu\n", *Count);
            } else {
                line_end();
            }
        },
        QueueName, Count);
}

ULONG APIENTRY RexxAddQueue(PSZ QueueName, PRXSTRING EntryData, ULONG AddFlag)
{
    return SHUNT_FORWARD(
        RexxAddQueue, 9,
        [=](Call call) {
            trace("%s %s: QueueName: \"%s\" AddFlag: %lu ", call.module, call.label, text(QueueName), AddFlag);
        },
        result_line, QueueName, EntryData, AddFlag);
}

ULONG APIENTRY RexxPullQueue(PSZ QueueName, PRXSTRING DataBuf, PDATETIME TimeStamp, ULONG WaitFlag)
{
    return SHUNT_FORWARD(
        RexxPullQueue, 9,
        [=](Call call) {
            trace("%s %s: QueueName: \"%s\" DataBuf: %lx TimeStamp: %lx WaitFlag: %lu ", call.module, call.label,
                  text(QueueName), address(DataBuf), address(TimeStamp), WaitFlag);
        },
        [=](ULONG result) {
            result_line(result);
            if (result == 0 && DataBuf != nullptr) {
                const Shown data = shown(DataBuf);
                trace("DataBuf->strlength: %lu DataBuf->strptr: \"%.*s\"\n", DataBuf->strlength, data.length,
                      data.text);
            } else {
                line_end();
            }
        },
        QueueName, DataBuf, TimeStamp, WaitFlag);
}

APIRET APIENTRY RexxAddMacro(PSZ FuncName, PSZ SourceFile, ULONG Position)
{
    return SHUNT_FORWARD(
        RexxAddMacro, 2,
        [=](Call call) {
            trace("%s %s: FuncName: \"%s\" SourceFile: \"%s\" Position: %lu ", call.module, call.label, text(FuncName),
                  text(SourceFile), Position);
        },
        result_line, FuncName, SourceFile, Position);
}

APIRET APIENTRY RexxDropMacro(PSZ FuncName)
{
    return SHUNT_FORWARD(
        RexxDropMacro, 2,
        [=](Call call) { trace("%s %s: FuncName: \"%s\" ", call.module, call.label, text(FuncName)); }, result_line,
        FuncName);
}

APIRET APIENTRY RexxSaveMacroSpace(ULONG FuncCount, PSZ* FuncNames, PSZ MacroLibFile)
{
    return SHUNT_FORWARD(RexxSaveMacroSpace, 2, macro_space_line(FuncCount, FuncNames, MacroLibFile), result_line,
                         FuncCount, FuncNames, MacroLibFile);
}

APIRET APIENTRY RexxLoadMacroSpace(ULONG FuncCount, PSZ* FuncNames, PSZ MacroLibFile)
{
    return SHUNT_FORWARD(RexxLoadMacroSpace, 2, macro_space_line(FuncCount, FuncNames, MacroLibFile), result_line,
                         FuncCount, FuncNames, MacroLibFile);
}

APIRET APIENTRY RexxQueryMacro(PSZ FuncName, PUSHORT Position)
{
    return SHUNT_FORWARD(
        RexxQueryMacro, 2,
        [=](Call call) {
            trace("%s %s: FuncName: \"%s\" Position: %lx ", call.module, call.label, text(FuncName), address(Position));
        },
        [=](APIRET result) {
            result_line(result);
            if (result == 0 && Position != nullptr) {
                trace("Position: %d\n", *Position);
            } else {
                line_end();
            }
        },
        FuncName, Position);
}

APIRET APIENTRY RexxReorderMacro(PSZ FuncName, ULONG Position)
{
    return SHUNT_FORWARD(
        RexxReorderMacro, 2,
        [=](Call call) {
            trace("%s %s: FuncName: \"%s\" Position: %lu", call.module, call.label, text(FuncName), Position);
        },
        result_line, FuncName, Position);
}

APIRET APIENTRY RexxClearMacroSpace()
{
    return SHUNT_FORWARD(RexxClearMacroSpace, 2, bare_in_line, hex_result_line);
}

APIRET APIENTRY RexxSetHalt(LONG pid, LONG tid)
{
    return SHUNT_FORWARD(RexxSetHalt, 1, process_line(pid, tid), result_line, pid, tid);
}

APIRET APIENTRY RexxSetTrace(LONG pid, LONG tid)
{
    return SHUNT_FORWARD(RexxSetTrace, 1, process_line(pid, tid), result_line, pid, tid);
}

APIRET APIENTRY RexxResetTrace(LONG pid, LONG tid)
{
    return SHUNT_FORWARD(RexxResetTrace, 1, process_line(pid, tid), result_line, pid, tid);
}

VOID APIENTRY RexxWaitForTermination(void)
{
    SHUNT_FORWARD(RexxWaitForTermination, NoResult{}, bare_in_line, [](NoResult) { trace(": Result: void\n"); });
}

APIRET APIENTRY RexxDidRexxTerminate(void)
{
    return SHUNT_FORWARD(RexxDidRexxTerminate, 1, bare_in_line, hex_result_line);
}

int APIENTRY ShuntHaveRexxCallBack(void)
{
    const int kind = started_kind();
    if (tracing()) {
        trace("%s:", "RexxCallBack()");
    }
    const int have = dispatch_entry(kind, call_back_index) != nullptr ? 1 : 0;
    if (tracing()) {
        result_line(static_cast<APIRET>(have));
    }
    return have;
}

}  // extern "C"
