// libcurl's version record, obtained once per package load and published as variables.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

// The record libcurl returned to the last package load, or null before.
const curl_version_info_data *LariatVersionInfo() noexcept;
void LariatRememberVersionInfo(const curl_version_info_data *info) noexcept;

// Publishes the version variables under the current constant prefix.
void LariatSetVersionInfoConstants(GlobalData *gd) noexcept;
