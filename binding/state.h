// The binding's per-thread state record, hanging off the thread's GlobalData.
#pragma once

#include "rxframe.h"
#include "values.h"

#include <curl/curl.h>

#include <cstdio>

struct HandleRegistry;
struct ValueRegistry;

// One slot per row of the option table, its closing row included.
inline constexpr size_t LARIAT_OPTION_SLOTS = 174;
inline constexpr size_t LARIAT_ERROR_PREFIX_SIZE = 351;
inline constexpr const char *LARIAT_DEFAULT_ERROR_PREFIX = "CURLERROR.";
inline constexpr int LARIAT_INFILE_SIZE_LIMIT = 2147483647;

struct CurlPackageData {
  int internal_error;
  int curl_error;
  char error_buffer[CURL_ERROR_SIZE + 1];
  char error_prefix[LARIAT_ERROR_PREFIX_SIZE];
  int outstem_row;
  int outstem_count;
  char *outstem_buffer;
  char *outstem_delimiter;
  size_t outstem_length;
  size_t outstem_capacity;
  int headerstem_row;
  int headerstem_count;
  int infile_size_limit;
  // Whether this thread's package holds one of libcurl's global initialisations.
  bool curl_initialised;
  HandleRegistry *handles;
  ValueRegistry *values;
  FILE *file_slots[LARIAT_OPTION_SLOTS];
  char *string_slots[LARIAT_OPTION_SLOTS];
  InStemData *instem_slots[LARIAT_OPTION_SLOTS];
  curl_slist *list_slots[LARIAT_OPTION_SLOTS];
  curl_httppost *form_first_slots[LARIAT_OPTION_SLOTS];
  curl_httppost *form_last_slots[LARIAT_OPTION_SLOTS];
};

inline CurlPackageData *PackageData(GlobalData *gd) noexcept {
  return static_cast<CurlPackageData *>(gd->package_data);
}
