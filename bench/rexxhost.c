/* The interpreter's floors: a minimal host that runs a REXX program with two
   external functions registered.
     FetchStem(url, stem)   fetches url with libcurl into memory, splits the body at
                            line feeds and sets stem.1 ... stem.n and stem.0 through the
                            variable pool, one RXSHV_SET request per element;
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

static APIRET APIENTRY FetchStem(PCSZ fname, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result) {
  (void)fname, (void)queue;
  if (argc != 2 || !argv[0].strptr || !argv[1].strptr || argv[1].strlength > 200) return 1;
  char name[256];
  size_t prefix = argv[1].strlength;
  for (size_t i = 0; i < prefix; i++) name[i] = (char)toupper((unsigned char)argv[1].strptr[i]);

  struct body b = {0};
  long code = 0;
  CURL *h = curl_easy_init();
  if (!h) return 1;
  curl_easy_setopt(h, CURLOPT_URL, argv[0].strptr);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, body_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &b);
  if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_cleanup(h);

  long count = 0;
  char *line = b.data, *end = b.data + b.length;
  while (line && line < end) {
    char *nl = memchr(line, '\n', (size_t)(end - line));
    size_t len = (nl ? nl : end) - line;
    int n = snprintf(name + prefix, sizeof name - prefix, "%ld", ++count);
    if (set_var(name, prefix + (size_t)n, line, len) != 0) return 1;
    line += len + 1;
  }
  free(b.data);
  char text[32];
  int n = snprintf(name + prefix, sizeof name - prefix, "0");
  set_var(name, prefix + (size_t)n, text, (size_t)snprintf(text, sizeof text, "%ld", count));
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
