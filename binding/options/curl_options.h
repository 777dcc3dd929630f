// Options by name: the rows of the option table first, then libcurl's own option names
// (read from libcurl at run time, so a newer libcurl brings its options along).
#pragma once

#include "options.h"

#include <optional>
#include <string>
#include <string_view>

// The option a name selects: a row of the table in full or abbreviated, else libcurl's
// option of that full name (any case, with or without "CURLOPT_"). A libcurl option that a
// row handles is that row; any other gets a row of its own made from libcurl's type.
// An alias of libcurl's gives its deprecation warning when warn says so.
enum class AliasWarning { Write, Quiet };
std::optional<OptionEntry> ResolveOption(GlobalData *gd, std::string_view name, AliasWarning warn) noexcept;

// How the REXX value of an option of libcurl's is given, as LISTCURLOPT names it.
std::string_view CurlOptionKindName(const OptionEntry &row) noexcept;

// Calls each(name, kind name) for every option name libcurl knows, in libcurl's order,
// with the kind of what the name reaches with libcurl's prefix (CURLOPT_POST is POST's).
template <typename Each>
void ForEachCurlOption(GlobalData *gd, Each each) {
  for (const curl_easyoption *option = curl_easy_option_next(nullptr); option; option = curl_easy_option_next(option)) {
    const std::string prefixed = std::string("CURLOPT_") + option->name;
    if (std::optional<OptionEntry> row = ResolveOption(gd, prefixed, AliasWarning::Quiet))
      each(std::string_view(option->name), CurlOptionKindName(*row));
  }
}
