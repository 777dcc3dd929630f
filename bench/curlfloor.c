/* The libcurl floors, with no interpreter in between.
     curlfloor download URL FILE SIZE   one transfer written to FILE by fwrite
     curlfloor count URL SIZE           one transfer whose write callback adds up the
                                        lengths of the pieces and keeps nothing
     curlfloor gets URL COUNT SIZE      COUNT transfers on one easy handle into memory
     curlfloor escape TEXT COUNT EXPECT COUNT curl_easy_escape calls; prints ns per call
     curlfloor multi URL COUNT SIZE [CAFILE]
                                        COUNT transfers at once on one multi handle,
                                        each body into memory; with CAFILE, HTTP/2 over
                                        TLS on one connection; prints the connections made
     curlfloor pipeline URL COUNT PARALLEL SIZE
                                        COUNT transfers of URL?n=1 to URL?n=COUNT, at most
                                        PARALLEL at once on one multi handle, each easy
                                        handle taking the next URL as its transfer ends;
                                        prints the count
   Each mode checks its result (file size, response codes, body sizes) and exits 1
   when a check fails. */
#include <sys/stat.h>
#include <time.h>
#include "bench.h"

/* Accepts a whole decimal count of zero or more. The first test turns down empty text, for which
   strtoll would return 0 with end left at the start; the second turns down trailing characters, so
   "12k" ends the program instead of being read as 12. */
static long long number(const char *text) {
  char *end;
  long long n = strtoll(text, &end, 10);
  if (*text == '\0' || *end != '\0' || n < 0) FAIL("not a number: %s", text);
  return n;
}

/* Hands libcurl fwrite itself as the write callback: its signature fits, and the FILE passed as
   WRITEDATA arrives as fwrite's last argument. A short fwrite returns less than libcurl offered,
   which makes the perform call fail. */
static void download(CURL *h, const char *url, const char *file, long long size) {
  FILE *f = fopen(file, "wb");
  if (!f) FAIL("cannot open %s", file);
  check_curl(curl_easy_setopt(h, CURLOPT_URL, url), "URL");
  check_curl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, fwrite), "WRITEFUNCTION");
  check_curl(curl_easy_setopt(h, CURLOPT_WRITEDATA, f), "WRITEDATA");
  check_curl(curl_easy_perform(h), "perform");
  /* Closing comes before stat because stdio may still hold the last bytes in its buffer; the size
     on disk would come out short otherwise. It also brings out a write error that shows up only at
     the final flush. */
  if (fclose(f) != 0) FAIL("cannot close %s", file);
  struct stat st;
  if (stat(file, &st) != 0 || st.st_size != size)
    FAIL("%s: %lld bytes, expected %lld", file, (long long)st.st_size, size);
}

/* Returning the full piece length tells libcurl the data was taken; a different value would abort
   the transfer. The user pointer must be the long long that count passes as WRITEDATA. */
static size_t add_length(char *data, size_t size, size_t count, void *user) {
  (void)data;
  *(long long *)user += (long long)(size * count);
  return size * count;
}

/* The total lives on this stack frame, which is enough because curl_easy_perform returns only
   after the last callback has run. The response code isn't looked at here, so an error page fails
   only through its length. */
static void count(CURL *h, const char *url, long long size) {
  long long received = 0;
  check_curl(curl_easy_setopt(h, CURLOPT_URL, url), "URL");
  check_curl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, add_length), "WRITEFUNCTION");
  check_curl(curl_easy_setopt(h, CURLOPT_WRITEDATA, &received), "WRITEDATA");
  check_curl(curl_easy_perform(h), "perform");
  if (received != size) FAIL("%lld bytes, expected %lld", received, size);
}

/* Reuses one easy handle, so libcurl can keep its connection open between rounds, and one buffer,
   so memory grows in the first round only when the bodies are of equal size. */
static void get_loop(CURL *h, const char *url, long long count, long long size) {
  struct body b = {0};
  for (long long i = 0; i < count; i++) {
    /* Resets the length but keeps the allocation. With 20000-byte bodies the first round doubles
       the capacity from 16384 to 32768, and later rounds write into that block without a realloc.
       Without the reset the bodies would pile up and the size check would fail in round two. */
    b.length = 0;
    check_curl(curl_easy_setopt(h, CURLOPT_URL, url), "URL");
    check_curl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, body_write), "WRITEFUNCTION");
    check_curl(curl_easy_setopt(h, CURLOPT_WRITEDATA, &b), "WRITEDATA");
    check_curl(curl_easy_perform(h), "perform");
    long code = 0;
    check_curl(curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code), "RESPONSE_CODE");
    if (code != 200 || (long long)b.length != size)
      FAIL("request %lld: code %ld, %zu bytes, expected 200 and %lld", i + 1, code, b.length, size);
  }
  free(b.data);
}

/* The measured span covers the strlen, the comparison and the curl_free of each round as well as
   the escape call, since they all sit between the two clock readings. */
static void escape(CURL *h, const char *text, long long count, const char *expect) {
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (long long i = 0; i < count; i++) {
    char *r = curl_easy_escape(h, text, (int)strlen(text));
    /* The null test comes first because curl_easy_escape returns null on failure and strcmp cannot
       take that. */
    if (!r || strcmp(r, expect) != 0) FAIL("call %lld gave \"%s\"", i + 1, r ? r : "(null)");
    curl_free(r);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  /* The nanosecond difference may be negative and still add up: from 1.9 s to 2.1 s gives 1e9 -
     8e8 = 2e8 ns. A count of zero prints 0 rather than dividing by it. */
  double ns = (t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec);
  printf("%.0f\n", count ? ns / (double)count : 0.0);
}

/* Adds count handles to one multi handle, drives them together until none is running, then checks
   and frees them in a second pass. Both arrays are allocated at full size up front because each
   handle keeps the address of its own body, which must not move during the transfers. */
static void multi(const char *url, long long count, long long size, const char *cafile) {
  CURLM *m = curl_multi_init();
  CURL **h = calloc((size_t)count, sizeof *h);
  struct body *b = calloc((size_t)count, sizeof *b);
  if (!m || !h || !b) FAIL("out of memory");
  /* One connection in total, together with PIPEWAIT below, makes the transfers share it: PIPEWAIT
     lets a transfer wait to be multiplexed on a connection being set up instead of opening
     another. */
  if (cafile) curl_multi_setopt(m, CURLMOPT_MAX_TOTAL_CONNECTIONS, 1L);
  for (long long i = 0; i < count; i++) {
    if (!(h[i] = curl_easy_init())) FAIL("curl_easy_init failed");
    check_curl(curl_easy_setopt(h[i], CURLOPT_URL, url), "URL");
    check_curl(curl_easy_setopt(h[i], CURLOPT_WRITEFUNCTION, body_write), "WRITEFUNCTION");
    check_curl(curl_easy_setopt(h[i], CURLOPT_WRITEDATA, &b[i]), "WRITEDATA");
    if (cafile) {
      check_curl(curl_easy_setopt(h[i], CURLOPT_CAINFO, cafile), "CAINFO");
      check_curl(curl_easy_setopt(h[i], CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS), "HTTP_VERSION");
      check_curl(curl_easy_setopt(h[i], CURLOPT_PIPEWAIT, 1L), "PIPEWAIT");
    }
    if (curl_multi_add_handle(m, h[i]) != CURLM_OK) FAIL("curl_multi_add_handle failed");
  }
  /* Starts at 1 so that the loop is entered; curl_multi_perform then overwrites it with the number
     of unfinished transfers. The poll sleeps until there is socket activity, for at most 1000 ms,
     and is skipped once nothing runs. */
  int running = 1;
  while (running) {
    if (curl_multi_perform(m, &running) != CURLM_OK) FAIL("curl_multi_perform failed");
    if (running && curl_multi_poll(m, NULL, 0, 1000, NULL) != CURLM_OK) FAIL("curl_multi_poll failed");
  }
  CURLMsg *msg;
  int left;
  /* curl_multi_perform reports trouble with the multi handle, not with a single transfer, so each
     transfer's own result has to be read from its message. This goes before the removal below,
     which would invalidate the messages. */
  while ((msg = curl_multi_info_read(m, &left)))
    if (msg->msg == CURLMSG_DONE) check_curl(msg->data.result, "transfer");
  long connections = 0;
  for (long long i = 0; i < count; i++) {
    long code = 0, made = 0;
    check_curl(curl_easy_getinfo(h[i], CURLINFO_RESPONSE_CODE, &code), "RESPONSE_CODE");
    check_curl(curl_easy_getinfo(h[i], CURLINFO_NUM_CONNECTS, &made), "NUM_CONNECTS");
    if (code != 200 || (long long)b[i].length != size)
      FAIL("transfer %lld: code %ld, %zu bytes, expected 200 and %lld", i + 1, code, b[i].length, size);
    /* Sums the new connections each transfer had to open. Ten transfers sharing one connection add
       up to 1: one handle reports 1 and the nine that reuse it report 0. */
    connections += made;
    curl_multi_remove_handle(m, h[i]);
    curl_easy_cleanup(h[i]);
    free(b[i].data);
  }
  free(h);
  free(b);
  curl_multi_cleanup(m);
  printf("%ld\n", connections);
}

/* Gives easy handle h the next URL of the pipeline and adds it. */
static void pipe_start(CURLM *m, CURL *h, struct body *b, const char *url, long long n) {
  /* A local buffer is enough because libcurl copies the URL string during curl_easy_setopt. The
     handle must not be in the multi handle at this point, and its body is emptied here so that the
     next size check sees one response. */
  char target[4096];
  snprintf(target, sizeof target, "%s?n=%lld", url, n);
  b->length = 0;
  check_curl(curl_easy_setopt(h, CURLOPT_URL, target), "URL");
  if (curl_multi_add_handle(m, h) != CURLM_OK) FAIL("curl_multi_add_handle failed");
}

/* Keeps a fixed set of handles busy: started counts the URLs handed out, ended those checked, and
   the difference is what is in flight. With 5 URLs and 2 handles, n=1 and n=2 start at once, and
   whichever ends first takes n=3. */
static void pipeline(const char *url, long long count, long long parallel, long long size) {
  CURLM *m = curl_multi_init();
  CURL **h = calloc((size_t)parallel, sizeof *h);
  struct body *b = calloc((size_t)parallel, sizeof *b);
  if (!m || !h || !b || parallel < 1) FAIL("out of memory");
  long long started = 0, ended = 0;
  for (long long i = 0; i < parallel; i++) {
    if (!(h[i] = curl_easy_init())) FAIL("curl_easy_init failed");
    check_curl(curl_easy_setopt(h[i], CURLOPT_WRITEFUNCTION, body_write), "WRITEFUNCTION");
    check_curl(curl_easy_setopt(h[i], CURLOPT_WRITEDATA, &b[i]), "WRITEDATA");
    /* Ties the body to the handle, so that a completion message, which names just the easy handle,
       leads back to its buffer without a search. */
    check_curl(curl_easy_setopt(h[i], CURLOPT_PRIVATE, (char *)&b[i]), "PRIVATE");
    /* With fewer URLs than handles the remaining handles are created but not added; the cleanup at
       the end still covers them. */
    if (started < count) pipe_start(m, h[i], &b[i], url, ++started);
  }
  while (ended < count) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) FAIL("curl_multi_perform failed");
    CURLMsg *msg;
    int left;
    while ((msg = curl_multi_info_read(m, &left))) {
      if (msg->msg != CURLMSG_DONE) continue;
      /* The handle and result are taken from the message before curl_multi_remove_handle, after
         which msg may no longer be read. */
      CURL *done = msg->easy_handle;
      check_curl(msg->data.result, "transfer");
      char *private = NULL;
      long code = 0;
      check_curl(curl_easy_getinfo(done, CURLINFO_PRIVATE, &private), "PRIVATE");
      check_curl(curl_easy_getinfo(done, CURLINFO_RESPONSE_CODE, &code), "RESPONSE_CODE");
      struct body *body = (struct body *)private;
      if (code != 200 || (long long)body->length != size)
        FAIL("transfer %lld: code %ld, %zu bytes, expected 200 and %lld", ended + 1, code, body->length, size);
      /* A finished handle stays attached until it is removed, and adding it again while attached
         fails, so removal must precede pipe_start. */
      curl_multi_remove_handle(m, done);
      ++ended;
      if (started < count) pipe_start(m, done, body, url, ++started);
    }
    /* Polls only while work is left; after the last transfer it would just wait. Transfers started
       in the loop above are driven by the next perform. */
    if (ended < count && curl_multi_poll(m, NULL, 0, 1000, NULL) != CURLM_OK) FAIL("curl_multi_poll failed");
  }
  for (long long i = 0; i < parallel; i++) {
    curl_easy_cleanup(h[i]);
    free(b[i].data);
  }
  free(h);
  free(b);
  curl_multi_cleanup(m);
  printf("%lld\n", ended);
}

int main(int argc, char **argv) {
  /* Expected argc per mode, counting the program name and the mode: "count URL SIZE" makes 4,
     pipeline 6, the others 5. The optional CAFILE of multi is let through by the test below. With
     no mode at all, 5 is wanted and argc is 1, so the usage text appears before argv[1] is used. */
  const int wanted = argc > 1 && strcmp(argv[1], "count") == 0      ? 4
                     : argc > 1 && strcmp(argv[1], "pipeline") == 0 ? 6
                                                                    : 5;
  if (argc != wanted && !(argc == 6 && strcmp(argv[1], "multi") == 0))
    FAIL(
        "usage: curlfloor download URL FILE SIZE | count URL SIZE | gets URL COUNT SIZE"
        " | escape TEXT COUNT EXPECT | multi URL COUNT SIZE [CAFILE] | pipeline URL COUNT PARALLEL SIZE");
  check_curl(curl_global_init(CURL_GLOBAL_DEFAULT), "global init");
  /* Serves the four modes that work on a single easy handle; multi and pipeline create their own. */
  CURL *h = curl_easy_init();
  if (!h) FAIL("curl_easy_init failed");
  if (strcmp(argv[1], "download") == 0)
    download(h, argv[2], argv[3], number(argv[4]));
  else if (strcmp(argv[1], "count") == 0)
    count(h, argv[2], number(argv[3]));
  else if (strcmp(argv[1], "gets") == 0)
    get_loop(h, argv[2], number(argv[3]), number(argv[4]));
  else if (strcmp(argv[1], "escape") == 0)
    escape(h, argv[2], number(argv[3]), argv[4]);
  else if (strcmp(argv[1], "multi") == 0)
    multi(argv[2], number(argv[3]), number(argv[4]), argc == 6 ? argv[5] : NULL);
  else if (strcmp(argv[1], "pipeline") == 0)
    pipeline(argv[2], number(argv[3]), number(argv[4]), number(argv[5]));
  else
    FAIL("unknown mode %s", argv[1]);
  curl_easy_cleanup(h);
  curl_global_cleanup();
  return 0;
}
