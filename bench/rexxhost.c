/* The interpreter's floors: a minimal host that runs a REXX program with two
   external functions registered.
     FetchStem(url, stem)   fetches url with libcurl into memory, splits the body at
                            line feeds and sets stem.1 ... stem.n and stem.0 through the
                            variable pool, one RXSHV_SET request per element;
                            returns the response code.
     FetchLines(url, label) fetches url the same way and calls the program's label
                            once per line with RexxCallBack, giving it the line and
                            "1" (a handle's number, as lariat's routines get it);
                            returns the response code.
     Echo(handle, text)     returns text: the cheapest external function there is.
   Usage: rexxhost program.rexx [words...]; the exit code is the program's. */
#define INCL_REXXSAA
#include <ctype.h>
#include <rexxsaa.h>
#include "bench.h"

static int set_var(const char *name, size_t namelen, const char *value, size_t valuelen) {
  SHVBLOCK shv = {0};
  shv.shvcode = RXSHV_SET;
  shv.shvname.strptr = (char *)name;
  shv.shvname.strlength = namelen;
  shv.shvnamelen = namelen;
  shv.shvvalue.strptr = (char *)(value ? value : "");
  shv.shvvalue.strlength = valuelen;
  shv.shvvaluelen = valuelen;
  return RexxVariablePool(&shv) & ~RXSHV_NEWV;
}

static void set_result(PRXSTRING result, const char *text, size_t length) {
  if (length > result->strlength) result->strptr = RexxAllocateMemory(length + 1);
  memcpy(result->strptr, text, length);
  result->strlength = length;
}

/* A decimal counter kept as text, so that naming the next element costs a few
   instructions (snprintf would cost more than the variable pool's work for it). */
struct counter {
  char digits[24];
  size_t first; /* digits[first..] is the number */
};

static void counter_next(struct counter *c) {
  size_t i = sizeof c->digits;
  while (i > c->first && c->digits[i - 1] == '9') c->digits[--i] = '0';
  if (i > c->first)
    c->digits[i - 1]++;
  else
    c->digits[--c->first] = '1';
}

/* The body of url in memory; the response code, 0 when the transfer failed. */
static long fetch(const char *url, struct body *b) {
  long code = 0;
  CURL *h = curl_easy_init();
  if (!h) return 0;
  curl_easy_setopt(h, CURLOPT_URL, url);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, body_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, b);
  if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(h);
  return code;
}

static APIRET APIENTRY FetchStem(PCSZ fname, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  (void)fname, (void)queue;
  if (argc != 2 || !argv[0].strptr || !argv[1].strptr || argv[1].strlength > 200) return 1;
  char name[256];
  size_t prefix = argv[1].strlength;
  for (size_t i = 0; i < prefix; i++) name[i] = (char)toupper((unsigned char)argv[1].strptr[i]);

  struct body b = {0};
  long code = fetch(argv[0].strptr, &b);

  long count = 0;
  struct counter number = {.first = sizeof number.digits};
  char *line = b.data, *end = b.data + b.length;
  while (line && line < end) {
    char *nl = memchr(line, '\n', (size_t)(end - line));
    size_t len = (nl ? nl : end) - line;
    counter_next(&number);
    ++count;
    size_t digits = sizeof number.digits - number.first;
    memcpy(name + prefix, number.digits + number.first, digits);
    if (set_var(name, prefix + digits, line, len) != 0) return 1;
    line += len + 1;
  }
  free(b.data);
  char text[32];
  int n = snprintf(name + prefix, sizeof name - prefix, "0");
  set_var(name, prefix + (size_t)n, text, (size_t)snprintf(text, sizeof text, "%ld", count));
  set_result(result, text, (size_t)snprintf(text, sizeof text, "%ld", code));
  return 0;
}

static APIRET APIENTRY FetchLines(PCSZ fname, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  (void)fname, (void)queue;
  if (argc != 2 || !argv[0].strptr || !argv[1].strptr) return 1;
  struct body b = {0};
  long code = fetch(argv[0].strptr, &b);
  char *line = b.data, *end = b.data + b.length;
  while (line && line < end) {
    char *nl = memchr(line, '\n', (size_t)(end - line));
    size_t len = (nl ? nl : end) - line;
    RXSTRING args[2] = {{len, line}, {1, "1"}}, returned = {0, NULL};
    SHORT rc = 0;
    if (RexxCallBack(argv[1].strptr, 2, args, &rc, &returned) != 0) return 1;
    if (returned.strptr) RexxFreeMemory(returned.strptr);
    line += len + 1;
  }
  free(b.data);
  char text[32];
  set_result(result, text, (size_t)snprintf(text, sizeof text, "%ld", code));
  return 0;
}

static APIRET APIENTRY Echo(PCSZ fname, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  (void)fname, (void)queue;
  if (argc != 2) return 1;
  set_result(result, argv[1].strptr ? argv[1].strptr : "", argv[1].strlength);
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) FAIL("usage: rexxhost program.rexx [words...]");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RexxRegisterFunctionExe("FetchStem", FetchStem);
  RexxRegisterFunctionExe("FetchLines", FetchLines);
  RexxRegisterFunctionExe("Echo", Echo);

  /* The words after the program name reach it as one argument. */
  size_t total = 1;
  for (int i = 2; i < argc; i++) total += strlen(argv[i]) + 1;
  char *words = calloc(1, total);
  for (int i = 2; i < argc; i++) {
    if (i > 2) strcat(words, " ");
    strcat(words, argv[i]);
  }
  RXSTRING arg = {strlen(words), words}, result = {0, NULL};
  short rc = 0;
  LONG started = RexxStart(1, &arg, argv[1], NULL, "SYSTEM", RXCOMMAND, NULL, &rc, &result);
  if (result.strptr) RexxFreeMemory(result.strptr);
  free(words);
  curl_global_cleanup();
  if (started != 0) return (int)(started & 0xff) ? (int)(started & 0xff) : 1;
  return rc;
}
