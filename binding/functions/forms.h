// The thread's legacy multipart form, and the names of curl_formadd's results.
#pragma once

#include <curl/curl.h>

// The name of a curl_formadd result ("OK", "MEMORY", ... "DISABLED").
const char *FormAddResultName(CURLFORMcode code) noexcept;
