/*
 * Turns a list of names into a REXX result, either one allocated text or numbered stem elements;
 * both ways report failure by raising an error and returning 0.
 */
#include "listing.h"

#include "errors.h"
#include "platform.h"
#include "stems.h"

#include <algorithm>
#include <new>

namespace listing {

int AsText(GlobalData *gd, PRXSTRING result, const std::vector<std::string> &entries) noexcept {
  size_t length = 10;
  // Each entry needs its size plus one blank; the terminator fits in the initial 10. A and BC use
  // 6 of 15 bytes.
  for (const std::string &entry : entries) length += entry.size() + 1;
  auto *text = static_cast<char *>(platform::AllocInterpreterBlock(length));
  if (!text) {
    LARIAT_RAISE(gd, Error::NoMemory);
    return RxReturnNumber(gd, result, 0);
  }
  char *end = text;
  for (const std::string &entry : entries) {
    end = std::copy(entry.begin(), entry.end(), end);
    *end++ = ' ';
  }
  *end = '\0';
  return RxReturnStringAndFree(gd, result, text, 1);
}

int IntoStem(GlobalData *gd, PRXSTRING result, const std::vector<std::string> &entries, const RXSTRING &stem) noexcept {
  if (!RxIsStemName(stem)) {
    LARIAT_RAISE(gd, Error::InvalidStem);
    return RxReturnNumber(gd, result, 0);
  }
  // Building the strings can throw, and an exception leaving this noexcept function would end the
  // process.
  try {
    StemElements elements(std::string(RxGetConstantPrefix(gd)) + std::string(stem.strptr, stem.strlength));
    for (size_t i = 0; i < entries.size(); ++i)
      elements.Set(gd, static_cast<long>(i + 1), entries[i].data(), entries[i].size());
    // A failed Set does not stop the loop; lost() is checked here, after the count.
    if (!elements.SetCount(gd, static_cast<long>(entries.size())) || elements.lost())
      LARIAT_RAISE(gd, Error::InvalidStem);
  } catch (const std::bad_alloc &) {
    LARIAT_RAISE(gd, Error::NoMemory);
  }
  // Success also returns 0, so only the raised error tells failure apart.
  return RxReturnNumber(gd, result, 0);
}

}  // namespace listing
