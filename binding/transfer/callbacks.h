// The data callbacks libcurl calls during a transfer. Each takes the transfer from its
// userdata argument (every one of them is installed with the Transfer as its data).
#pragma once

#include <curl/curl.h>

#include <cstddef>

// The body: gathered for the output stem, or written to the output file.
size_t outstem_write_function(char *data, size_t size, size_t count, void *transfer) noexcept;
size_t outfile_write_function(char *data, size_t size, size_t count, void *transfer) noexcept;
// Header lines: each sets the next element of the header stem, or is written to the
// header file.
size_t headerstem_write_function(char *data, size_t size, size_t count, void *transfer) noexcept;
size_t headerfile_write_function(char *data, size_t size, size_t count, void *transfer) noexcept;
// The upload: the next bytes of the input stem's joined lines, or of the input file.
size_t stem_read_function(char *buffer, size_t size, size_t count, void *transfer) noexcept;
size_t file_read_function(char *buffer, size_t size, size_t count, void *transfer) noexcept;
// Rewinds the upload for libcurl (a redirect or an authentication round sends it again).
int upload_seek_function(void *transfer, curl_off_t offset, int origin) noexcept;
// The program's routines: the body (in chunks, or in lines at the routine's delimiter),
// header lines, the upload, the progress, libcurl's verbose records.
size_t routine_write_function(char *data, size_t size, size_t count, void *transfer) noexcept;
size_t routine_header_function(char *data, size_t size, size_t count, void *transfer) noexcept;
size_t routine_read_function(char *buffer, size_t size, size_t count, void *transfer) noexcept;
int routine_progress_function(void *transfer, curl_off_t download_total, curl_off_t downloaded, curl_off_t upload_total,
                              curl_off_t uploaded) noexcept;
// One record of libcurl's verbose output: to the DEBUGFUNCTION routine when there is one,
// else to the error file.
int debug_function(CURL *handle, curl_infotype type, char *data, size_t size, void *transfer) noexcept;
