// Transfer, MIME and MIME-part handles: the numbers a REXX program holds are checked
// against the handles of the thread that are still alive before libcurl sees them.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <optional>

enum class HandleKind { Easy, Mime, MimePart };

// Records a live handle; owner is the handle whose end also ends this one (or null).
bool RememberHandle(GlobalData *gd, HandleKind kind, const void *handle, const void *owner = nullptr) noexcept;
// Forgets a handle and every handle it owns, however deep.
void ForgetHandle(GlobalData *gd, const void *handle) noexcept;
bool IsLiveHandle(GlobalData *gd, HandleKind kind, const void *handle) noexcept;
// Makes owner the new owner of handle.
void ReparentHandle(GlobalData *gd, const void *handle, const void *owner) noexcept;
// The handle that owns handle, or null.
const void *HandleOwner(GlobalData *gd, const void *handle) noexcept;
// Forgets the handles of a kind that owner owns directly (and what they own).
void ForgetOwnedHandles(GlobalData *gd, const void *owner, HandleKind kind) noexcept;

// The registry behind the functions above, owned by the thread's package data.
struct HandleRegistry;
HandleRegistry *CreateHandleRegistry() noexcept;
void DestroyHandleRegistry(HandleRegistry *registry) noexcept;

// Converts a handle argument of the given kind. The empty argument is the null handle;
// a text that is not the number of a live handle of that kind raises internal error 5
// and gives no value.
std::optional<void *> HandleArgument(GlobalData *gd, const RXSTRING &arg, HandleKind kind) noexcept;
