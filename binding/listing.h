// Listing a name table (rows with a name and a replacement name) for CurlVariable: as
// one text, or into a stem under the constant prefix.
#pragma once

#include "errors.h"
#include "platform.h"
#include "rxframe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace listing {

// Rows up to the first one without a name.
template <typename Row, size_t N>
size_t NamedRows(const Row (&rows)[N]) noexcept {
  size_t count = 0;
  while (count < N && !rows[count].name.empty()) ++count;
  return count;
}

// "NAME NAME:REPLACEMENT ... " with a blank after every row.
template <typename Row, size_t N>
int AsText(GlobalData *gd, PRXSTRING result, const Row (&rows)[N]) noexcept {
  size_t length = 10;
  for (size_t i = 0; i < NamedRows(rows); ++i)
    length += rows[i].name.size() + 1 + (rows[i].replacement.empty() ? 0 : rows[i].replacement.size() + 1);
  auto *text = static_cast<char *>(platform::AllocInterpreterBlock(length));
  if (!text) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnNumber(gd, result, 0);
  }
  char *end = text;
  for (size_t i = 0; i < NamedRows(rows); ++i) {
    end = std::copy(rows[i].name.begin(), rows[i].name.end(), end);
    if (!rows[i].replacement.empty()) {
      *end++ = ':';
      end = std::copy(rows[i].replacement.begin(), rows[i].replacement.end(), end);
    }
    *end++ = ' ';
  }
  *end = '\0';
  return RxReturnStringAndFree(gd, result, text, 1);
}

// Sets <prefix><stem>1 ... <prefix><stem>n to the rows and <prefix><stem>0 to n.
template <typename Row, size_t N>
int IntoStem(GlobalData *gd, PRXSTRING result, const Row (&rows)[N], const RXSTRING &stem) noexcept {
  if (!RxIsStemName(stem)) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnNumber(gd, result, 0);
  }
  try {
    const std::string base = std::string(RxGetConstantPrefix(gd)) + std::string(stem.strptr, stem.strlength);
    const size_t count = NamedRows(rows);
    for (size_t i = 0; i < count; ++i) {
      std::string name = base + std::to_string(i + 1);
      std::string value(rows[i].name);
      if (!rows[i].replacement.empty()) value.append(":").append(rows[i].replacement);
      SetRexxVariable(gd, name.data(), name.size(), value.data(), value.size());
    }
    std::string name = base + "0";
    const std::string value = std::to_string(count);
    SetRexxVariable(gd, name.data(), name.size(), value.data(), value.size());
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
  }
  return RxReturnNumber(gd, result, 0);
}

}  // namespace listing
