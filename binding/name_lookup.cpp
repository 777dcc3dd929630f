/*
 * Prints the deprecation warning to standard error, passing each view's length because its text
 * need not be terminated.
 */
#include "name_lookup.h"

#include <cstdio>

void WarnDeprecated(const char *kind, std::string_view name, std::string_view replacement) noexcept {
  std::fprintf(stderr, "WARNING: The %s \"%.*s\" is deprecated. Use %s \"%.*s\" instead.\n", kind,
               static_cast<int>(name.size()), name.data(), kind, static_cast<int>(replacement.size()),
               replacement.data());
}
