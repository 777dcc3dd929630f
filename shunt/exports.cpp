// The exported SAA API: every entry starts the bridge if needed, traces its
// arguments, calls the same-named entry of the loaded interpreter with its own
// arguments and traces the result.  Pointer fields show the whole address (in
// hexadecimal, or in decimal where the field is a decimal one); a null text
// shows as NULL.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include "bridge.h"
#include "shunt.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace shunt {
namespace {

// The two leading fields of every "in" line.
struct Call {
  // Points at the text ModuleName() gave for the kind, which is also asked for when the kind is
  // -1.
  const char *module;  // of the selected kind
  const char *label;   // the export's name followed by "()"
};

// The result of an export that returns nothing.
struct NoResult {};

// Left undefined on purpose: only the plain R(Arguments...) form below matches, so a variadic
// export, or one declared noexcept, would fail to compile in Forward.
template <typename Function>
struct Signature;

// A variable cannot have type void, so void is mapped to NoResult. That lets Forward hold, trace
// and return a result in the same way for each export.
template <typename R, typename... Arguments>
struct Signature<R(Arguments...)> {
  using Result = std::conditional_t<std::is_void_v<R>, NoResult, R>;
};

template <typename Function>
using ResultOf = typename Signature<Function>::Result;

// The forwarding common to all exports.  Function is the export's own type,
// so the interpreter's entry is called with exactly the export's signature.
template <typename Function, std::size_t Index, typename InLine, typename ResultLine, typename... Arguments>
ResultOf<Function> Forward(const char *label, ResultOf<Function> not_available, InLine write_in_line,
                           ResultLine write_result_line, Arguments... arguments) noexcept {
  // A name missing from the table makes EntryIndex return 34, the table's size. The build then
  // stops here instead of indexing past the end of a dispatch row at run time.
  static_assert(Index < kEntryNames.size(), "not an API entry");
  // The fallback stays the answer whenever no entry gets called, either because no interpreter was
  // loaded or because the loaded one lacks this entry.
  ResultOf<Function> result = not_available;
  // This has to come first, since both the trace line and the table lookup need the kind. If the
  // start-up ends the process, no line is written for this call.
  const int kind = StartedKind();
  // The arguments are written before the call because the interpreter may overwrite the caller's
  // buffers, and so that the line exists even if the call does not come back.
  if (Tracing()) {
    write_in_line(Call{ModuleName(kind), label});
  }
  if (void *entry = DispatchEntry(kind, Index)) {
    auto *function = reinterpret_cast<Function *>(entry);
    // The value of a void call cannot be assigned, so that form is compiled separately and the
    // result keeps its NoResult value.
    if constexpr (std::is_same_v<ResultOf<Function>, NoResult>) {
      function(arguments...);
    } else {
      result = function(arguments...);
    }
  }
  // Runs after the call, so the writer can read through the caller's pointers what the interpreter
  // stored there. It also runs when no entry was called; it then sees the fallback and whatever
  // the caller left in its buffers.
  if (Tracing()) {
    write_result_line(result);
  }
  return result;
}

// One name supplies the function type, the table index and the label, so they cannot drift apart.
// The other arguments are the fallback, the "in" writer, the result writer and then the export's
// own arguments in their declared order. Commas inside a lambda may split the macro arguments, but
// __VA_ARGS__ puts them back together.
#define SHUNT_FORWARD(name, ...) Forward<decltype(name), EntryIndex(#name)>(#name "()", __VA_ARGS__)

// ShuntHaveRexxCallBack looks the entry up without Forward, and so without Forward's own index
// check; the assertion below takes its place. The index is 31, counting RexxStart as 0.
constexpr std::size_t kCallBackIndex = EntryIndex("RexxCallBack");
static_assert(kCallBackIndex < kEntryNames.size());

// Passing null for "%s" is undefined in printf. The substitute goes to the trace only; the
// interpreter still gets the null pointer.
const char *TextOrNull(const char *value) noexcept { return value != nullptr ? value : "NULL"; }

// An RXSTRING as "%.*s" shows it: bounded by its length, empty when it has no text.
struct Shown {
  // An int because "%.*s" takes its precision as one.
  int length;
  // Points into the caller's storage without copying it. It need not end in a zero byte, so it
  // must be printed together with the length.
  const char *text;
};

// A length as the precision of "%.*s".
int Precision(ULONG length) noexcept { return static_cast<int>(std::min<ULONG>(length, INT_MAX)); }

// Accepts a null RXSTRING as well as one without text, and never returns a null text, so callers
// can print the result unchecked.
Shown ShownText(const RXSTRING *string) noexcept {
  if (string == nullptr || string->strptr == nullptr) {
    return {0, ""};
  }
  // The precision keeps printf from reading beyond strlength. Lengths over INT_MAX are capped,
  // because a negative precision would count as none at all. A zero byte inside the text still
  // ends what is shown.
  return {Precision(string->strlength), string->strptr};
}

// Serves as the whole result writer for exports with nothing more to show, and as a step in longer
// ones. Most "in" lines end without a line break, so this text completes the same line.
void ResultLine(APIRET result) noexcept { Trace("<=> Result: %ld\n", static_cast<long>(result)); }

// Hexadecimal also for plain return codes: a result of 10 shows as "a". An address from
// RexxAllocateMemory thus appears in the same form as the argument of RexxFreeMemory.
void HexResultLine(unsigned long result) noexcept { Trace(": Result: %lx\n", result); }

// For the exports without arguments; it can be passed to Forward directly because it has nothing
// to capture.
void BareInLine(Call call) noexcept { Trace("%s %s:", call.module, call.label); }

// RexxStart, RexxCallBack: the return code shows the value the caller's
// pointer refers to, 0 when there is none.
auto ProgramResultLine(PSHORT return_code, PRXSTRING result_string) noexcept {
  // Captures the pointers, not the values behind them. The lambda is built before the call, so
  // reading the values here would show the caller's old contents instead of the program's outcome.
  return [=](APIRET result) {
    const Shown value = ShownText(result_string);
    Trace("<=> ReturnCode %d ResultString \"%.*s\" Result: %ld\n", return_code != nullptr ? *return_code : 0,
          value.length, value.text, static_cast<long>(result));
  };
}

// RexxCreateQueue, RexxQueryQueue: the result, then their own details.
void QueueResultPrefix(ULONG result) noexcept { Trace("<=> Result: %ld ", static_cast<long>(result)); }

// Closes a line begun by a prefix when there are no details to add; Trace adds no line break of
// its own.
void LineEnd() noexcept { Trace("\n"); }

// The entry point arrives already converted to a number because exit and subcommand handlers have
// different function types. With that, one writer serves both registrations.
auto HandlerRegistrationLine(PCSZ env_name, unsigned long entry_point, PUCHAR user_area) noexcept {
  return [=](Call call) {
    Trace("%s %s: EnvName \"%s\" EntryPoint %lx UserArea %lx ", call.module, call.label, TextOrNull(env_name),
          entry_point, Address(user_area));
  };
}

// Shared by the exit and the subcommand registration, which take the same five arguments. The user
// area is shown as an address only; its bytes are not read.
auto ModuleRegistrationLine(PCSZ env_name, PCSZ module_name, PCSZ procedure_name, PUCHAR user_area,
                            ULONG drop_auth) noexcept {
  return [=](Call call) {
    Trace("%s %s: EnvName \"%s\" ModuleName \"%s\" ProcedureName \"%s\" UserArea %lx DropAuth %lu ", call.module,
          call.label, TextOrNull(env_name), TextOrNull(module_name), TextOrNull(procedure_name), Address(user_area),
          drop_auth);
  };
}

auto DeregistrationLine(PCSZ env_name, PCSZ module_name) noexcept {
  return [=](Call call) {
    Trace("%s %s: EnvName \"%s\" ModuleName \"%s\" ", call.module, call.label, TextOrNull(env_name),
          TextOrNull(module_name));
  };
}

// Flag is the pointer's address in decimal, not the value behind it. The exports using this writer
// finish with ResultLine, so the flag the interpreter stores is not traced.
auto RegistrationQueryLine(PCSZ env_name, PCSZ module_name, PUSHORT flag, PUCHAR user_area) noexcept {
  return [=](Call call) {
    Trace("%s %s: EnvName \"%s\" ModuleName \"%s\" Flag %lu UserArea %lx ", call.module, call.label,
          TextOrNull(env_name), TextOrNull(module_name), Address(flag), Address(user_area));
  };
}

auto FunctionNameLine(PCSZ name) noexcept {
  return [=](Call call) { Trace("%s %s: %s ", call.module, call.label, TextOrNull(name)); };
}

// Saving and loading take the same arguments and share this writer.
auto MacroSpaceLine(ULONG count, PSZ *names, PSZ file) noexcept {
  return [=](Call call) {
    Trace("%s %s: FuncCount %lu MacroLibFile \"%s\" ", call.module, call.label, count, TextOrNull(file));
    // A count with a null list is shown by the first field alone, as there are no names to read.
    if (count != 0 && names != nullptr) {
      // Each name repeats the module and label, but nothing breaks the line: two names give three
      // prefixed fields in one line, which the result then ends.
      for (ULONG index = 0; index < count; ++index) {
        Trace("%s %s: FuncName \"%s\" ", call.module, call.label, TextOrNull(names[index]));
      }
    }
  };
}

auto ProcessLine(LONG pid, LONG tid) noexcept {
  return [=](Call call) { Trace("%s %s: pid: %ld tid: %ld ", call.module, call.label, pid, tid); };
}

// The variable-pool requests that get trace lines; the blanks align the names.
struct Request {
  // Compared with shvcode to find the row, so two rows must not share a code: the first would hide
  // the second.
  UCHAR code;
  const char *in;
  const char *out;
  bool name_in;    // the "in" line shows the name given (for NEXTV the name is an
                   // output: its buffer holds whatever the caller left there)
  bool value_in;   // the "in" line shows the value given
  // Set only where the interpreter fills in the value, as with RXSHV_FETCH, so that the value is
  // read after the call and not before it.
  bool value_out;  // the "out" line shows the value returned
};

// The order of rows does not matter to the lookup. The size is fixed at 8, so adding a request
// means changing it too.
constexpr std::array<Request, 8> kRequests{{
    {RXSHV_SET, "in    RXSHV_SET", "out   RXSHV_SET", true, true, false},
    {RXSHV_FETCH, "in  RXSHV_FETCH", "out RXSHV_FETCH", true, false, true},
    {RXSHV_DROPV, "in  RXSHV_DROPV", "out RXSHV_DROPV", true, false, false},
    {RXSHV_SYSET, "in  RXSHV_SYSET", "out RXSHV_SYSET", true, true, false},
    {RXSHV_SYDRO, "in  RXSHV_SYDRO", "out RXSHV_SYDRO", true, false, false},
    {RXSHV_NEXTV, "in  RXSHV_NEXTV", "out RXSHV_NEXTV", false, false, false},
    {RXSHV_PRIV, "in   RXSHV_PRIV", "out  RXSHV_PRIV", true, false, true},
    {RXSHV_EXIT, "in   RXSHV_EXIT", "out  RXSHV_EXIT", true, false, false},
}};
// With fewer rows than the declared size, the rest would be zero-filled and have null labels,
// which would reach "%s". This stops such a table at compile time.
static_assert(std::all_of(kRequests.begin(), kRequests.end(),
                          [](const Request &request) { return request.in != nullptr && request.out != nullptr; }));

// Returns null for a code without a row; such a block gets no trace line in either direction,
// though it is still forwarded. The pointer refers to the constant table and stays valid.
const Request *RequestOf(const SHVBLOCK &block) noexcept {
  // Storing the iterator in a pointer relies on std::array iterators being plain pointers, as they
  // are in libstdc++.
  const auto *row = std::find_if(kRequests.begin(), kRequests.end(),
                                 [&](const Request &request) { return request.code == block.shvcode; });
  return row != kRequests.end() ? row : nullptr;
}

void RequestInLine(const SHVBLOCK &block) noexcept {
  const Request *request = RequestOf(block);
  if (request == nullptr) {
    return;
  }
  // Must be checked before the name is touched: here only the length the caller gave is
  // meaningful.
  if (!request->name_in) {
    Trace("%s: shvnamelen: %lu\n", request->in, block.shvnamelen);
    return;
  }
  const Shown name = ShownText(&block.shvname);
  if (request->value_in) {
    const Shown value = ShownText(&block.shvvalue);
    // The quoted texts are bounded by the strlength of their RXSTRINGs, while shvnamelen and
    // shvvaluelen are separate fields printed as they stand, so the numbers may differ from the
    // characters shown.
    Trace("%s: shvname: \"%.*s\" shvnamelen: %lu shvvalue: \"%.*s\" shvvaluelen: %lu\n", request->in, name.length,
          name.text, block.shvnamelen, value.length, value.text, block.shvvaluelen);
  } else {
    Trace("%s: shvname: \"%.*s\" shvnamelen: %lu\n", request->in, name.length, name.text, block.shvnamelen);
  }
}

// Reads the same block as RequestInLine, but after the call, when shvret and any fetched value
// have been set.
void RequestOutLine(const SHVBLOCK &block) noexcept {
  const Request *request = RequestOf(block);
  if (request == nullptr) {
    return;
  }
  if (request->value_out) {
    const Shown value = ShownText(&block.shvvalue);
    // The number in parentheses is the value's strlength, so a value whose display was cut short
    // by a zero byte can still be recognised.
    Trace("%s: shvret: %x shvvalue: \"%.*s\"(%lu) shvvaluelen: %lu\n", request->out, block.shvret, value.length,
          value.text, block.shvvalue.strlength, block.shvvaluelen);
  } else {
    // In hexadecimal because shvret is a set of flag bits.
    Trace("%s: shvret: %x\n", request->out, block.shvret);
  }
}

}  // namespace
}  // namespace shunt

using namespace shunt;

extern "C" {

// Argument list, in-storage program and exits are traced as addresses without reading their
// contents. The return code and result string are read back after the call by ProgramResultLine.
// Without a usable entry the caller gets 30 and its output arguments stay untouched.
APIRET APIENTRY RexxStart(LONG arg_count, PRXSTRING arg_list, PCSZ program_name, PRXSTRING instore, PCSZ env_name,
                          LONG call_type, PRXSYSEXIT exits, PSHORT return_code, PRXSTRING result) {
  return SHUNT_FORWARD(
      RexxStart, 30,
      [=](Call call) {
        Trace(
            "%s %s: ArgCount: %ld ArgList: %lx ProgramName: \"%s\" Instore: %lx EnvName: \"%s\" Calltype: %ld "
            "Exits: %lx ReturnCode: %lx Result: %lx",
            call.module, call.label, arg_count, Address(arg_list), TextOrNull(program_name), Address(instore),
            TextOrNull(env_name), call_type, Address(exits), Address(return_code), Address(result));
      },
      ProgramResultLine(return_code, result), arg_count, arg_list, program_name, instore, env_name, call_type, exits,
      return_code, result);
}

// The fallback is 1, which the caller cannot tell from a 1 returned by the interpreter.
// ShuntHaveRexxCallBack answers whether the entry exists.
APIRET APIENTRY RexxCallBack(PCSZ procedure_name, LONG arg_count, PRXSTRING arg_list, PSHORT return_code,
                             PRXSTRING result) {
  return SHUNT_FORWARD(
      RexxCallBack, 1,
      [=](Call call) {
        Trace("%s %s: ProcedureName: \"%s\" ArgCount: %ld ArgList: %lx ReturnCode: %lx Result: %lx", call.module,
              call.label, TextOrNull(procedure_name), arg_count, Address(arg_list), Address(return_code),
              Address(result));
      },
      ProgramResultLine(return_code, result), procedure_name, arg_count, arg_list, return_code, result);
}

// The handler is passed on unwrapped, so when the interpreter calls it, no trace line is written
// here. Address() is applied only to the copy meant for the trace.
APIRET APIENTRY RexxRegisterExitExe(PCSZ env_name, RexxExitHandler *entry_point, PUCHAR user_area) {
  return SHUNT_FORWARD(RexxRegisterExitExe, 30, HandlerRegistrationLine(env_name, Address(entry_point), user_area),
                       ResultLine, env_name, entry_point, user_area);
}

APIRET APIENTRY RexxRegisterSubcomExe(PCSZ env_name, RexxSubcomHandler *entry_point, PUCHAR user_area) {
  return SHUNT_FORWARD(RexxRegisterSubcomExe, 30, HandlerRegistrationLine(env_name, Address(entry_point), user_area),
                       ResultLine, env_name, entry_point, user_area);
}

APIRET APIENTRY RexxRegisterExitDll(PCSZ env_name, PCSZ module_name, PCSZ procedure_name, PUCHAR user_area,
                                    ULONG drop_auth) {
  return SHUNT_FORWARD(RexxRegisterExitDll, 30,
                       ModuleRegistrationLine(env_name, module_name, procedure_name, user_area, drop_auth), ResultLine,
                       env_name, module_name, procedure_name, user_area, drop_auth);
}

APIRET APIENTRY RexxRegisterSubcomDll(PCSZ env_name, PCSZ module_name, PCSZ procedure_name, PUCHAR user_area,
                                      ULONG drop_auth) {
  return SHUNT_FORWARD(RexxRegisterSubcomDll, 30,
                       ModuleRegistrationLine(env_name, module_name, procedure_name, user_area, drop_auth), ResultLine,
                       env_name, module_name, procedure_name, user_area, drop_auth);
}

// A null module name is shown as NULL in the trace but is forwarded as a null pointer.
APIRET APIENTRY RexxDeregisterExit(PCSZ env_name, PCSZ module_name) {
  return SHUNT_FORWARD(RexxDeregisterExit, 30, DeregistrationLine(env_name, module_name), ResultLine, env_name,
                       module_name);
}

APIRET APIENTRY RexxDeregisterSubcom(PCSZ env_name, PCSZ module_name) {
  return SHUNT_FORWARD(RexxDeregisterSubcom, 30, DeregistrationLine(env_name, module_name), ResultLine, env_name,
                       module_name);
}

// The exit name appears under the label EnvName, as the writer is shared with RexxQuerySubcom.
APIRET APIENTRY RexxQueryExit(PCSZ exit_name, PCSZ module_name, PUSHORT flag, PUCHAR user_area) {
  return SHUNT_FORWARD(RexxQueryExit, 30, RegistrationQueryLine(exit_name, module_name, flag, user_area), ResultLine,
                       exit_name, module_name, flag, user_area);
}

APIRET APIENTRY RexxQuerySubcom(PCSZ env_name, PCSZ module_name, PUSHORT flag, PUCHAR user_area) {
  return SHUNT_FORWARD(RexxQuerySubcom, 30, RegistrationQueryLine(env_name, module_name, flag, user_area), ResultLine,
                       env_name, module_name, flag, user_area);
}

APIRET APIENTRY RexxRegisterFunctionExe(PCSZ name, RexxFunctionHandler *entry_point) {
  return SHUNT_FORWARD(
      RexxRegisterFunctionExe, 30,
      [=](Call call) {
        Trace("%s %s: Name \"%s\" Entrypoint %lx ", call.module, call.label, TextOrNull(name), Address(entry_point));
      },
      ResultLine, name, entry_point);
}

// The three names are traced without quotes, so a blank inside one looks like a separator.
APIRET APIENTRY RexxRegisterFunctionDll(PCSZ external_name, PCSZ library_name, PCSZ internal_name) {
  return SHUNT_FORWARD(
      RexxRegisterFunctionDll, 30,
      [=](Call call) {
        Trace("%s %s: External %s Library %s Internal %s ", call.module, call.label, TextOrNull(external_name),
              TextOrNull(library_name), TextOrNull(internal_name));
      },
      ResultLine, external_name, library_name, internal_name);
}

APIRET APIENTRY RexxDeregisterFunction(PCSZ name) {
  return SHUNT_FORWARD(RexxDeregisterFunction, 30, FunctionNameLine(name), ResultLine, name);
}

APIRET APIENTRY RexxQueryFunction(PCSZ name) {
  return SHUNT_FORWARD(RexxQueryFunction, 30, FunctionNameLine(name), ResultLine, name);
}

// The request list must end with a null shvnext, since both trace walks follow it to the end. When
// the entry is missing, RXSHV_NOAVL is returned and the blocks keep the caller's values.
APIRET APIENTRY RexxVariablePool(PSHVBLOCK request_block_list) {
  return SHUNT_FORWARD(
      RexxVariablePool, RXSHV_NOAVL,
      [=](Call call) {
        // Ends its own line, unlike most "in" lines, because each block follows on a line of its
        // own. Fetching two variables gives six lines: this one, two "in", two "out" and the
        // result.
        Trace("%s %s: RequestBlockList %lx\n", call.module, call.label, Address(request_block_list));
        for (const SHVBLOCK *block = request_block_list; block != nullptr; block = block->shvnext) {
          RequestInLine(*block);
        }
      },
      [=](APIRET result) {
        // Walks the list a second time because shvret and the values exist only after the call.
        for (const SHVBLOCK *block = request_block_list; block != nullptr; block = block->shvnext) {
          RequestOutLine(*block);
        }
        ResultLine(result);
      },
      request_block_list);
}

// Null stands both for a missing entry and for a failed allocation. The block comes from the
// loaded interpreter, so it should be released through RexxFreeMemory, which goes to the same one.
PVOID APIENTRY RexxAllocateMemory(ULONG size) {
  return SHUNT_FORWARD(
      RexxAllocateMemory, nullptr, [=](Call call) { Trace("%s %s: %lu", call.module, call.label, size); },
      [](PVOID block) { HexResultLine(Address(block)); }, size);
}

APIRET APIENTRY RexxFreeMemory(PVOID memory_block) {
  return SHUNT_FORWARD(
      RexxFreeMemory, 30, [=](Call call) { Trace("%s %s: %lx", call.module, call.label, Address(memory_block)); },
      HexResultLine, memory_block);
}

// DupFlag shows the pointer in decimal in the "in" line, and the value behind it in the result
// line.
ULONG APIENTRY RexxCreateQueue(PSZ buffer, ULONG buff_len, PSZ requested_name, ULONG *dup_flag) {
  return SHUNT_FORWARD(
      RexxCreateQueue, 9,
      [=](Call call) {
        Trace("%s %s: Buffer: %lx BuffLen: %lu RequestedName: \"%s\" DupFlag: %lu ", call.module, call.label,
              Address(buffer), buff_len, TextOrNull(requested_name), Address(dup_flag));
      },
      [=](ULONG result) {
        QueueResultPrefix(result);
        // The buffer is read only after success, as it may hold no name otherwise. The fallback 9
        // matters here: were it 0, a missing entry would make this print a buffer nobody filled.
        if (result == 0 && buffer != nullptr) {
          // Bounded by buff_len in case the name is not terminated; a zero byte before that ends
          // the text sooner.
          Trace("Buffer: \"%.*s\" DupFlag: %lu\n", Precision(buff_len), buffer, dup_flag != nullptr ? *dup_flag : 0);
        } else {
          LineEnd();
        }
      },
      buffer, buff_len, requested_name, dup_flag);
}

ULONG APIENTRY RexxDeleteQueue(PSZ queue_name) {
  return SHUNT_FORWARD(
      RexxDeleteQueue, 9,
      [=](Call call) { Trace("%s %s: QueueName: \"%s\" ", call.module, call.label, TextOrNull(queue_name)); },
      ResultLine, queue_name);
}

ULONG APIENTRY RexxQueryQueue(PSZ queue_name, ULONG *count) {
  return SHUNT_FORWARD(
      RexxQueryQueue, 9,
      [=](Call call) {
        Trace("%s %s: QueueName: \"%s\" Count: %lx ", call.module, call.label, TextOrNull(queue_name), Address(count));
      },
      [=](ULONG result) {
        QueueResultPrefix(result);
        // Needs a nonzero fallback as well, or the count would be shown without having been
        // stored.
        if (result == 0 && count != nullptr) {
          Trace("Count: %lu\n", *count);
        } else {
          LineEnd();
        }
      },
      queue_name, count);
}

// The entry data is forwarded but does not appear in the trace.
ULONG APIENTRY RexxAddQueue(PSZ queue_name, PRXSTRING entry_data, ULONG add_flag) {
  return SHUNT_FORWARD(
      RexxAddQueue, 9,
      [=](Call call) {
        Trace("%s %s: QueueName: \"%s\" AddFlag: %lu ", call.module, call.label, TextOrNull(queue_name), add_flag);
      },
      ResultLine, queue_name, entry_data, add_flag);
}

// Only the addresses of the buffer and time stamp are known before the call; of the two, only the
// pulled data is shown afterwards.
ULONG APIENTRY RexxPullQueue(PSZ queue_name, PRXSTRING data_buf, PDATETIME time_stamp, ULONG wait_flag) {
  return SHUNT_FORWARD(
      RexxPullQueue, 9,
      [=](Call call) {
        Trace("%s %s: QueueName: \"%s\" DataBuf: %lx TimeStamp: %lx WaitFlag: %lu ", call.module, call.label,
              TextOrNull(queue_name), Address(data_buf), Address(time_stamp), wait_flag);
      },
      [=](ULONG result) {
        // Ends the line itself, so the data goes on a second line, and the LineEnd() of the other
        // branch leaves an empty one.
        ResultLine(result);
        if (result == 0 && data_buf != nullptr) {
          const Shown data = ShownText(data_buf);
          // Shows the full strlength next to text that may stop early at a zero byte.
          Trace("DataBuf->strlength: %lu DataBuf->strptr: \"%.*s\"\n", data_buf->strlength, data.length, data.text);
        } else {
          LineEnd();
        }
      },
      queue_name, data_buf, time_stamp, wait_flag);
}

APIRET APIENTRY RexxAddMacro(PSZ func_name, PSZ source_file, ULONG position) {
  return SHUNT_FORWARD(
      RexxAddMacro, 2,
      [=](Call call) {
        Trace("%s %s: FuncName: \"%s\" SourceFile: \"%s\" Position: %lu ", call.module, call.label,
              TextOrNull(func_name), TextOrNull(source_file), position);
      },
      ResultLine, func_name, source_file, position);
}

APIRET APIENTRY RexxDropMacro(PSZ func_name) {
  return SHUNT_FORWARD(
      RexxDropMacro, 2,
      [=](Call call) { Trace("%s %s: FuncName: \"%s\" ", call.module, call.label, TextOrNull(func_name)); }, ResultLine,
      func_name);
}

APIRET APIENTRY RexxSaveMacroSpace(ULONG func_count, PSZ *func_names, PSZ macro_lib_file) {
  return SHUNT_FORWARD(RexxSaveMacroSpace, 2, MacroSpaceLine(func_count, func_names, macro_lib_file), ResultLine,
                       func_count, func_names, macro_lib_file);
}

APIRET APIENTRY RexxLoadMacroSpace(ULONG func_count, PSZ *func_names, PSZ macro_lib_file) {
  return SHUNT_FORWARD(RexxLoadMacroSpace, 2, MacroSpaceLine(func_count, func_names, macro_lib_file), ResultLine,
                       func_count, func_names, macro_lib_file);
}

// Position is an address in the "in" line and the stored number in the line after the result.
APIRET APIENTRY RexxQueryMacro(PSZ func_name, PUSHORT position) {
  return SHUNT_FORWARD(
      RexxQueryMacro, 2,
      [=](Call call) {
        Trace("%s %s: FuncName: \"%s\" Position: %lx ", call.module, call.label, TextOrNull(func_name),
              Address(position));
      },
      [=](APIRET result) {
        ResultLine(result);
        // As with the queue calls, the nonzero fallback keeps an unset position from being read.
        if (result == 0 && position != nullptr) {
          Trace("Position: %d\n", *position);
        } else {
          LineEnd();
        }
      },
      func_name, position);
}

APIRET APIENTRY RexxReorderMacro(PSZ func_name, ULONG position) {
  return SHUNT_FORWARD(
      RexxReorderMacro, 2,
      [=](Call call) {
        Trace("%s %s: FuncName: \"%s\" Position: %lu", call.module, call.label, TextOrNull(func_name), position);
      },
      ResultLine, func_name, position);
}

APIRET APIENTRY RexxClearMacroSpace() { return SHUNT_FORWARD(RexxClearMacroSpace, 2, BareInLine, HexResultLine); }

// The halt and the two trace requests differ only in the entry called; they share the "in" writer
// and the fallback 1.
APIRET APIENTRY RexxSetHalt(LONG pid, LONG tid) {
  return SHUNT_FORWARD(RexxSetHalt, 1, ProcessLine(pid, tid), ResultLine, pid, tid);
}

APIRET APIENTRY RexxSetTrace(LONG pid, LONG tid) {
  return SHUNT_FORWARD(RexxSetTrace, 1, ProcessLine(pid, tid), ResultLine, pid, tid);
}

APIRET APIENTRY RexxResetTrace(LONG pid, LONG tid) {
  return SHUNT_FORWARD(RexxResetTrace, 1, ProcessLine(pid, tid), ResultLine, pid, tid);
}

// There is no value to report, so the trace ends with the same "void" text whether or not the
// interpreter had the entry.
VOID APIENTRY RexxWaitForTermination(void) {
  SHUNT_FORWARD(RexxWaitForTermination, NoResult{}, BareInLine, [](NoResult) { Trace(": Result: void\n"); });
}

// The fallback 1 is also what a caller sees when no interpreter is loaded.
APIRET APIENTRY RexxDidRexxTerminate(void) { return SHUNT_FORWARD(RexxDidRexxTerminate, 1, BareInLine, HexResultLine); }

// Tests for the entry without calling it. It may be the first call into the library, since it
// starts the bridge just as the forwarding exports do.
int APIENTRY ShuntHaveRexxCallBack(void) {
  const int kind = StartedKind();
  if (Tracing()) {
    // Written without a module name, and labelled with the entry asked about rather than with this
    // function's name.
    Trace("%s:", "RexxCallBack()");
  }
  // A kind of -1 gives a null entry, so a failed start-up also answers 0.
  const int have = DispatchEntry(kind, kCallBackIndex) != nullptr ? 1 : 0;
  if (Tracing()) {
    ResultLine(static_cast<APIRET>(have));
  }
  return have;
}

}  // extern "C"
