/* Shared bits of the benchmark's C comparison programs: failing loudly, and a
   response body gathered in memory with geometric growth. */
#ifndef BENCH_H
#define BENCH_H

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FAIL(...) (fprintf(stderr, __VA_ARGS__), fputc('\n', stderr), exit(1))

struct body {
  char *data;
  size_t length, capacity;
};

/* CURLOPT_WRITEFUNCTION that appends to a struct body, keeping a NUL behind the data. */
static inline size_t body_write(char *data, size_t size, size_t count, void *user) {
  struct body *b = user;
  size_t n = size * count;
  if (b->length + n + 1 > b->capacity) {
    size_t cap = b->capacity ? b->capacity : 16384;
    while (cap < b->length + n + 1) cap *= 2;
    char *p = realloc(b->data, cap);
    if (!p) return CURL_WRITEFUNC_ERROR;
    b->data = p;
    b->capacity = cap;
  }
  memcpy(b->data + b->length, data, n);
  b->length += n;
  b->data[b->length] = '\0';
  return n;
}

static inline void check_curl(CURLcode rc, const char *what) {
  if (rc != CURLE_OK) FAIL("%s: %s", what, curl_easy_strerror(rc));
}

#endif
