/* A program linked only against libshunt that drives the bridge:
 *
 *   shunt_host run PROGRAM WORD   runs a program file with an external function,
 *                                 a subcommand handler and an initialisation exit
 *   shunt_host instore SOURCE     runs an in-store program
 *   shunt_host probe              calls every export once and prints its result
 *   shunt_host threads N          N threads make their first call at once
 */
#define INCL_REXXSAA
#include <rexxsaa.h>
#include <shunt.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Stores the pointer without copying the text, so the text must outlive the RXSTRING. The length
   leaves out the terminating zero. A NULL text gives a null string of length 0, which is also how
   this program marks a result that the callee must supply. */
static void make_rxstring(RXSTRING *string, const char *text) {
  string->strptr = (char *)text;
  string->strlength = text != NULL ? strlen(text) : 0;
}

/* The "%.*s" arguments of an RXSTRING, empty when it has no text. */
#define SHOWN(string) \
  ((string).strptr != NULL ? (int)(string).strlength : 0), ((string).strptr != NULL ? (string).strptr : "")

/* The value is printed by its length, because an RXSTRING need not end in a zero byte; a null
   result prints as empty text. */
static void print_program_result(const char *entry, APIRET result, SHORT return_code, const RXSTRING *value) {
  printf("%s %ld rc=%d result=%.*s\n", entry, (long)result, return_code, SHOWN(*value));
}

/* SHUNTFN(word): sets FROMC, fetches GREETING and drops DOOMED in one chain of
 * requests, runs the program's label TWICE through RexxCallBack and returns
 * "word:greeting:twice" in a block from RexxAllocateMemory. */
#define FUNCTION_RESULT "%.*s:%.*s:%.*s"

static APIRET APIENTRY shunt_function(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  (void)name;
  (void)queue;
  /* A nonzero return tells the interpreter that the call failed, so a wrong argument count raises
     an error in the calling program instead of giving a result. */
  if (argc != 1) {
    return 40;
  }
  SHVBLOCK requests[3];
  /* Zeroing matters in two places: the last request's shvnext stays NULL and ends the chain, and
     the fetch's value pointer stays NULL, which asks the interpreter to allocate the value itself. */
  memset(requests, 0, sizeof requests);
  requests[0].shvnext = &requests[1];
  requests[1].shvnext = &requests[2];
  requests[0].shvcode = RXSHV_SET;
  make_rxstring(&requests[0].shvname, "FROMC");
  make_rxstring(&requests[0].shvvalue, "set by C");
  requests[1].shvcode = RXSHV_FETCH;
  make_rxstring(&requests[1].shvname, "GREETING");
  requests[2].shvcode = RXSHV_DROPV;
  make_rxstring(&requests[2].shvname, "DOOMED");
  /* The lengths are copied from the RXSTRINGs after all three requests are filled in; the fetch
     and the drop have no value, so their value length is 0. */
  for (int index = 0; index < 3; ++index) {
    requests[index].shvnamelen = requests[index].shvname.strlength;
    requests[index].shvvaluelen = requests[index].shvvalue.strlength;
  }
  RexxVariablePool(requests);

  SHORT twice_code = 0;
  RXSTRING twice = {0, NULL};
  /* The function's own argument is passed on to the label. The result starts as a null string, so
     its text comes back in a block that this function must release. */
  RexxCallBack("TWICE", 1, argv, &twice_code, &twice);

  const RXSTRING *greeting = &requests[1].shvvalue;
  /* The first snprintf only measures. With the word "ab", the greeting "hi" and "abab" from the
     label, the text "ab:hi:abab" has 10 characters, so 11 bytes are allocated to leave room for
     the terminator. */
  int length = snprintf(NULL, 0, FUNCTION_RESULT, SHOWN(argv[0]), SHOWN(*greeting), SHOWN(twice));
  char *block = RexxAllocateMemory((ULONG)length + 1);
  if (block == NULL) {
    return 40;
  }
  snprintf(block, (size_t)length + 1, FUNCTION_RESULT, SHOWN(argv[0]), SHOWN(*greeting), SHOWN(twice));
  /* The block now belongs to the caller and must not be freed here. Its length again excludes the
     terminator. */
  result->strptr = block;
  result->strlength = (ULONG)length;
  /* These blocks can go only now, since the second snprintf still read both of them; greeting
     points into the requests array, not at a copy. */
  RexxFreeMemory(greeting->strptr);
  RexxFreeMemory(twice.strptr);
  return 0;
}

/* Commands of the environment SHUNTENV set RC to their length. */
static APIRET APIENTRY shunt_subcommand(PRXSTRING command, PUSHORT flags, PRXSTRING result) {
  *flags = RXSUBCOM_OK;
  /* On entry strlength is the room in the buffer, on return the length of the text. The command
     HELLO writes "5" and sets strlength to 1. */
  result->strlength = (ULONG)snprintf(result->strptr, result->strlength, "%lu", command->strlength);
  return 0;
}

/* The initialisation exit sets INITVAR before the first clause. */
static LONG APIENTRY shunt_exit(LONG exit_number, LONG subfunction, PEXIT parameters) {
  (void)subfunction;
  (void)parameters;
  /* Any exit other than initialisation is handed back to the interpreter's default handling. */
  if (exit_number != RXINI) {
    return RXEXIT_NOT_HANDLED;
  }
  SHVBLOCK request;
  memset(&request, 0, sizeof request);
  request.shvcode = RXSHV_SET;
  make_rxstring(&request.shvname, "INITVAR");
  make_rxstring(&request.shvvalue, "from exit");
  request.shvnamelen = request.shvname.strlength;
  request.shvvaluelen = request.shvvalue.strlength;
  RexxVariablePool(&request);
  return RXEXIT_HANDLED;
}

/* The handlers are registered before RexxStart because the program looks them up by name while it
   runs. Registration codes are printed but do not stop the run. */
static int run_program(const char *program, const char *word) {
  printf("ShuntHaveRexxCallBack %d\n", ShuntHaveRexxCallBack());
  printf("RexxRegisterFunctionExe %ld\n", (long)RexxRegisterFunctionExe("SHUNTFN", shunt_function));
  printf("RexxRegisterSubcomExe %ld\n", (long)RexxRegisterSubcomExe("SHUNTENV", shunt_subcommand, NULL));
  printf("RexxRegisterExitExe %ld\n", (long)RexxRegisterExitExe("SHUNTINI", shunt_exit, NULL));
  fflush(stdout);

  RXSTRING argument;
  make_rxstring(&argument, word);
  /* The name must match the one registered above, and the RXENDLST entry ends the list. */
  RXSYSEXIT exits[] = {{(char *)"SHUNTINI", RXINI}, {NULL, RXENDLST}};
  SHORT return_code = 0;
  RXSTRING value = {0, NULL};
  /* SHUNTENV is the initial command environment, so commands the program issues without an ADDRESS
     of its own reach shunt_subcommand. */
  APIRET result = RexxStart(1, &argument, program, NULL, "SHUNTENV", RXCOMMAND, exits, &return_code, &value);
  fflush(stdout);
  print_program_result("RexxStart", result, return_code, &value);
  RexxFreeMemory(value.strptr);
  /* Only the API result decides the exit status; the program's own return code is merely printed. */
  return result == 0 ? 0 : 1;
}

/* The second instore element starts null so that the interpreter can hand back a tokenised image
   there, which is freed afterwards. The first points at the command-line text and is never freed. */
static int run_instore(const char *source) {
  RXSTRING instore[2];
  make_rxstring(&instore[0], source);
  make_rxstring(&instore[1], NULL);
  SHORT return_code = 0;
  RXSTRING value = {0, NULL};
  APIRET result = RexxStart(0, NULL, "INSTORE", instore, "SHUNTENV", RXCOMMAND, NULL, &return_code, &value);
  print_program_result("RexxStart", result, return_code, &value);
  RexxFreeMemory(instore[1].strptr);
  RexxFreeMemory(value.strptr);
  return result == 0 ? 0 : 1;
}

/* Flushing after each line keeps the results in call order with anything the bridge or interpreter
   writes to the same output by another route. */
static void print_result(const char *entry, APIRET result) {
  printf("%s %ld\n", entry, (long)result);
  fflush(stdout);
}

static int probe(void) {
  SHORT return_code = 0;
  RXSTRING value = {0, NULL};
  RXSTRING argument;
  make_rxstring(&argument, "a");
  print_result("RexxStart",
               RexxStart(1, &argument, "probe.rexx", NULL, "PROBE", RXCOMMAND, NULL, &return_code, &value));
  /* The outputs are cleared so that what RexxStart left behind cannot pass for a result of
     RexxCallBack. */
  return_code = 0;
  make_rxstring(&value, NULL);
  print_result("RexxCallBack", RexxCallBack("PROBEPROC", 0, NULL, &return_code, &value));

  /* Both query calls write into these two variables; their contents are not printed, only the
     return codes. */
  USHORT flag = 0;
  UCHAR user_area[8];
  print_result("RexxRegisterExitExe", RexxRegisterExitExe("PROBEEXIT", shunt_exit, NULL));
  print_result("RexxRegisterExitDll", RexxRegisterExitDll("PROBEEXIT", "probemod", "probeproc", NULL, 1));
  print_result("RexxDeregisterExit", RexxDeregisterExit("PROBEEXIT", NULL));
  print_result("RexxQueryExit", RexxQueryExit("PROBEEXIT", "probemod", &flag, user_area));
  print_result("RexxRegisterSubcomExe", RexxRegisterSubcomExe("PROBEENV", shunt_subcommand, NULL));
  print_result("RexxRegisterSubcomDll", RexxRegisterSubcomDll("PROBEENV", "probemod", "probeproc", NULL, 1));
  print_result("RexxDeregisterSubcom", RexxDeregisterSubcom("PROBEENV", NULL));
  print_result("RexxQuerySubcom", RexxQuerySubcom("PROBEENV", "probemod", &flag, user_area));
  print_result("RexxRegisterFunctionExe", RexxRegisterFunctionExe("PROBEFN", shunt_function));
  print_result("RexxRegisterFunctionDll", RexxRegisterFunctionDll("PROBEFN", "probemod", "probeproc"));
  print_result("RexxDeregisterFunction", RexxDeregisterFunction("PROBEFN"));
  print_result("RexxQueryFunction", RexxQueryFunction("PROBEFN"));

  /* One request of every code, then SYFET and an unknown code, which get no trace lines.
     The NEXTV name buffer holds stale bytes that the trace must not show. */
  static const struct {
    UCHAR code;
    const char *name;
    const char *value;
  } request_data[] = {
      {RXSHV_SET, "S", "v1"},        {RXSHV_FETCH, "F", NULL},
      {RXSHV_DROPV, "D", NULL},      {RXSHV_SYSET, "Y", "v2"},
      {RXSHV_SYDRO, "R", NULL},      {RXSHV_NEXTV, "stale-secret", NULL},
      {RXSHV_PRIV, "VERSION", NULL}, {RXSHV_EXIT, NULL, NULL},
      {RXSHV_SYFET, "Z", NULL},      {99, "U", NULL},
  };
  /* An enum constant gives the requests array a fixed size taken from the table, so a row added
     there needs no other change. */
  enum { request_count = sizeof request_data / sizeof request_data[0] };
  SHVBLOCK requests[request_count];
  memset(requests, 0, sizeof requests);
  for (int index = 0; index < request_count; ++index) {
    /* With ten rows, requests 0 to 8 point to their successor and request 9 gets NULL, so one call
       walks the whole chain. */
    requests[index].shvnext = index + 1 < request_count ? &requests[index + 1] : NULL;
    requests[index].shvcode = request_data[index].code;
    make_rxstring(&requests[index].shvname, request_data[index].name);
    make_rxstring(&requests[index].shvvalue, request_data[index].value);
    requests[index].shvnamelen = requests[index].shvname.strlength;
    requests[index].shvvaluelen = requests[index].shvvalue.strlength;
  }
  print_result("RexxVariablePool", RexxVariablePool(requests));

  char *block = RexxAllocateMemory(16);
  /* The address differs from run to run, so only whether a block came back is printed. */
  printf("RexxAllocateMemory %s\n", block != NULL ? "block" : "null");
  if (block != NULL) {
    memset(block, 'x', 16);
  }
  print_result("RexxFreeMemory", RexxFreeMemory(block));

  char queue_name[32] = "";
  ULONG duplicate = 0;
  ULONG count = 0;
  RXSTRING data;
  make_rxstring(&data, "entry");
  /* The later queue calls use the literal PROBEQ, not the name returned in queue_name. The delete
     precedes the query, add and pull, so their codes cannot be read as those of a normal queue's
     life. */
  print_result("RexxCreateQueue", RexxCreateQueue(queue_name, sizeof queue_name, "PROBEQ", &duplicate));
  print_result("RexxDeleteQueue", RexxDeleteQueue("PROBEQ"));
  print_result("RexxQueryQueue", RexxQueryQueue("PROBEQ", &count));
  print_result("RexxAddQueue", RexxAddQueue("PROBEQ", &data, RXQUEUE_FIFO));
  print_result("RexxPullQueue", RexxPullQueue("PROBEQ", &data, NULL, RXQUEUE_NOWAIT));

  char macro_one[] = "M1";
  char macro_two[] = "M2";
  PSZ macros[] = {macro_one, macro_two};
  USHORT position = 0;
  print_result("RexxAddMacro", RexxAddMacro("PROBEMAC", "probe.rexx", RXMACRO_SEARCH_BEFORE));
  print_result("RexxDropMacro", RexxDropMacro("PROBEMAC"));
  print_result("RexxSaveMacroSpace", RexxSaveMacroSpace(2, macros, "probe.rxlib"));
  /* A count of 0 with no name list asks for every macro in the library, whereas the save above
     names two. */
  print_result("RexxLoadMacroSpace", RexxLoadMacroSpace(0, NULL, "probe.rxlib"));
  print_result("RexxQueryMacro", RexxQueryMacro("PROBEMAC", &position));
  print_result("RexxReorderMacro", RexxReorderMacro("PROBEMAC", RXMACRO_SEARCH_AFTER));
  print_result("RexxClearMacroSpace", RexxClearMacroSpace());

  print_result("RexxSetHalt", RexxSetHalt(11, 22));
  print_result("RexxSetTrace", RexxSetTrace(11, 22));
  print_result("RexxResetTrace", RexxResetTrace(11, 22));
  RexxWaitForTermination();
  printf("RexxWaitForTermination done\n");
  print_result("RexxDidRexxTerminate", RexxDidRexxTerminate());
  print_result("ShuntHaveRexxCallBack", (APIRET)ShuntHaveRexxCallBack());
  return 0;
}

enum { max_threads = 64 };
/* Shared by all the threads of a race, and set up before the first is created. */
static pthread_barrier_t start_line;

static void *first_call(void *argument) {
  /* No thread passes until the last one arrives, so the registrations start as close together as
     possible. Each thread then writes only to its own result slot and needs no lock. */
  pthread_barrier_wait(&start_line);
  *(APIRET *)argument = RexxRegisterFunctionExe("SHUNTFN", shunt_function);
  return NULL;
}

static int race_first_calls(int count) {
  /* The upper bound protects the fixed arrays. Text that is not a number becomes 0 through atoi
     and is refused here too. */
  if (count < 1 || count > max_threads) {
    return 2;
  }
  pthread_t threads[max_threads];
  APIRET results[max_threads];
  /* The barrier counts only the new threads, as the main thread never waits on it; a larger count
     would leave them blocked for good. */
  pthread_barrier_init(&start_line, NULL, (unsigned)count);
  for (int index = 0; index < count; ++index) {
    if (pthread_create(&threads[index], NULL, first_call, &results[index]) != 0) {
      return 2;
    }
  }
  /* A result may be read only after its thread is joined. Joining by index also prints the lines
     in creation order, whichever thread finishes first. */
  for (int index = 0; index < count; ++index) {
    pthread_join(threads[index], NULL);
    printf("thread %d %ld\n", index, (long)results[index]);
  }
  pthread_barrier_destroy(&start_line);
  return 0;
}

/* Each mode needs its exact argument count; anything else falls through to the usage text and
   status 2. */
int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "run") == 0) {
    return run_program(argv[2], argv[3]);
  }
  if (argc == 3 && strcmp(argv[1], "instore") == 0) {
    return run_instore(argv[2]);
  }
  if (argc == 2 && strcmp(argv[1], "probe") == 0) {
    return probe();
  }
  if (argc == 3 && strcmp(argv[1], "threads") == 0) {
    return race_first_calls(atoi(argv[2]));
  }
  fprintf(stderr, "usage: %s run PROGRAM WORD | instore SOURCE | probe | threads N\n", argv[0]);
  return 2;
}
