// Values the binding creates for libcurl (files, texts, string lists, form chains,
// input-stem records, MIME structures) live while anything refers to them: the option slot that keeps
// them, and every live handle that was given them. An option slot may be emptied or
// replaced at any time; the value itself is closed or freed only when the last
// reference goes, so no handle ever uses a released value.
#pragma once

#include "rxframe.h"

#include <cstddef>

enum class ValueKind { File, Text, List, FormChain, InStem, Mime };

// The record behind an input stem: the joined stem lines the read callback hands out.
struct InStemData {
  GlobalData *owner;
  size_t length;    // bytes not yet handed to libcurl
  char *data;
  size_t position;  // bytes already handed to libcurl
};

struct ValueRegistry;
ValueRegistry *CreateValueRegistry() noexcept;
// Releases every value still referred to.
void DestroyValueRegistry(ValueRegistry *registry) noexcept;

// Gives a new value its first reference, held by the slot that keeps it. When the value
// cannot be recorded it is released at once and false is returned.
bool KeepValue(GlobalData *gd, ValueKind kind, void *value) noexcept;
// Drops one reference to a kept value (null and unknown values are ignored).
void DropValue(GlobalData *gd, void *value) noexcept;
// Stops keeping a value that something else (libcurl) now owns, without releasing it.
void DisownValue(GlobalData *gd, void *value) noexcept;

// Records that handle now uses value for the option row, ending its earlier use of the
// row; a null value only ends the earlier use.
bool UseValue(GlobalData *gd, const void *handle, int row, void *value) noexcept;
// Ends the handle's use of one row, or of all rows when the handle ends.
void EndUse(GlobalData *gd, const void *handle, int row) noexcept;
void EndAllUses(GlobalData *gd, const void *handle) noexcept;
// The value the handle uses for the row, or null.
void *UsedValue(GlobalData *gd, const void *handle, int row) noexcept;

// Replaces what an option slot keeps with a new value (which may be null).
template <typename T>
bool ReplaceSlot(GlobalData *gd, T *&slot, ValueKind kind, T *value) noexcept {
  DropValue(gd, slot);
  slot = nullptr;
  if (!value) return true;
  if (!KeepValue(gd, kind, value)) return false;
  slot = value;
  return true;
}
