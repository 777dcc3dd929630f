// What the functions that make a multi or share handle or work on one do around their own
// work, and how they read the names of libcurl's they take.
#pragma once

#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "name_lookup.h"
#include "rxframe.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

// The end of a function that makes a handle: its number as the result, 0 with error 4
// raised when the handle or its number could not be had. made_by is libcurl's call that
// made it, for the trace.
template <typename Handle>
int ReturnNewHandle(GlobalData *gd, Function function, const char *made_by, std::unique_ptr<Handle> handle,
                    PRXSTRING result) noexcept {
  const HandleNumber number = handle ? Handles(gd).Add(std::move(handle)) : 0;
  if (!number) LARIAT_RAISE(gd, Error::NoMemory);
  RxTraceInternal(gd, RowOf(function).name.data(), "After %s: handle is %llu", made_by,
                  static_cast<unsigned long long>(number));
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}

template <typename Handle>
using HandleArgumentReader = std::optional<Handle *> (*)(GlobalData *gd, const RXSTRING &arg) noexcept;
template <typename Handle>
using HandleCall = void (*)(GlobalData *gd, Handle &handle, PRXSTRING argv) noexcept;

// A function whose result is empty and whose first argument names a handle: after the
// prologue, call works on the handle that argument() reads from it (argument() raises the
// error when it names no live one); call raises its own errors.
template <typename Handle>
int CallOnHandle(Function function, ULONG argc, PRXSTRING argv, PRXSTRING result, HandleArgumentReader<Handle> argument,
                 HandleCall<Handle> call) noexcept {
  GlobalData *gd = BeginCurlFunction(function, argc, argv);
  if (!gd) return 1;
  if (const std::optional<Handle *> handle = argument(gd, argv[0])) call(gd, **handle, argv);
  return RxReturnString(gd, result, "");
}

// The row of a table of libcurl's names that an argument names in full, with or without
// libcurl's prefix; null, with error 3 naming the argument, when it names none.
template <typename Row, size_t N>
const Row *ArgumentRow(GlobalData *gd, const Row (&rows)[N], const RXSTRING &arg, std::string_view prefix) noexcept {
  const std::string_view name = ArgumentText(arg);
  const Row *row = FindFullNamedRow(gd, rows, WithoutPrefix(gd, name, prefix));
  if (!row) LARIAT_RAISE_NAMED(gd, Error::InvalidOption, name);
  return row;
}
