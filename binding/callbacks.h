// The data callbacks libcurl calls during a transfer.
#pragma once

#include <curl/curl.h>

#include <cstddef>

// Gathers the response body for the pending output stem.
size_t outstem_write_function(char *data, size_t size, size_t count, void *unused) noexcept;
// Sets the next element of the pending header stem to one header line.
size_t headerstem_write_function(char *data, size_t size, size_t count, void *unused) noexcept;
// Hands libcurl the next bytes of an input stem's joined lines.
size_t stem_read_function(char *buffer, size_t size, size_t count, void *record) noexcept;
// Writes one record of libcurl's verbose output to the error file.
int debug_function(CURL *handle, curl_infotype type, char *data, size_t size, void *file) noexcept;
