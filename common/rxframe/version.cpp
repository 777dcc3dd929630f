// The interpreter's version text, read by a termination exit of a one-clause program.
#include "platform.h"
#include "rxframe.h"

#include <cstring>

namespace {

// Runs a tiny in-memory program just so that the interpreter calls a termination exit, where the
// variable pool can be asked for its version; the answer travels through this static buffer to the
// caller's.
char version_text[RXFRAME_VERSION_TEXT_SIZE];
char version_exit_name[] = "VerExit";

LONG APIENTRY VersionExitHandler(LONG, LONG, PEXIT) noexcept {
  static char private_name[] = "VERSION";
  SHVBLOCK request{};
  request.shvname = {sizeof private_name - 1, private_name};
  request.shvnamelen = sizeof private_name - 1;
  request.shvcode = RXSHV_PRIV;
  if (RexxVariablePool(&request) == 0 && request.shvvalue.strptr) {
    size_t length =
        request.shvvalue.strlength < sizeof version_text ? request.shvvalue.strlength : sizeof version_text - 1;
    std::memcpy(version_text, request.shvvalue.strptr, length);
    version_text[length] = '\0';
  }
  // The request offered no buffer, so the interpreter allocated the value and it must be released
  // here.
  platform::FreeInterpreterBlock(request.shvvalue.strptr);
  return RXEXIT_HANDLED;
}

}  // namespace

void QueryInterpreterVersion(char *buffer) noexcept {
  RexxRegisterExitExe(version_exit_name, VersionExitHandler, nullptr);
  static char source[] = "/**/;nop;";
  RXSTRING instore[2] = {{sizeof source - 1, source}, {0, nullptr}};
  RXSYSEXIT exits[2] = {{version_exit_name, RXTER}, {nullptr, RXENDLST}};
  SHORT rc = 0;
  APIRET started = RexxStart(0, nullptr, "GetVersion", instore, "GETVERSION", RXCOMMAND, exits, &rc, nullptr);
  // RexxStart can return a tokenised image of the program here, which its caller must free.
  platform::FreeInterpreterBlock(instore[1].strptr);
  if (started != 0) std::strcpy(version_text, "Unable to obtain Rexx interpreter version");
  // Copies the whole array, so buffer needs RXFRAME_VERSION_TEXT_SIZE bytes however short the text
  // is.
  std::memcpy(buffer, version_text, sizeof version_text);
  RexxDeregisterExit(version_exit_name, nullptr);
}
