/*
 * Keeps the objects a program refers to by number in one map, and turns handle arguments back into
 * those objects. The Add overloads store an object through Insert, which draws a process-wide
 * number; the argument functions parse a text, look the number up through Find and raise an error
 * when it names nothing of the wanted kind. Find remembers its last hit in a one-entry cache, so
 * code that erases from the map must leave that cache empty. Removal takes an entry out of the map
 * before its object ends, and a transfer still in a run is passed to that run instead of being
 * destroyed.
 */
#include "handles.h"

#include "errors.h"
#include "json_document.h"
#include "multi_handle.h"
#include "share.h"
#include "state.h"
#include "transfer.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// Numbers are never given twice in a process, so a number kept after its handle ended
// can never reach another handle, of this thread or any other.
std::atomic<HandleNumber> next_number{1};

}  // namespace

MimeStructure::~MimeStructure() {
  // Once nested, the structure is freed by libcurl along with the part that holds it; freeing it
  // here too would free it twice.
  if (!nested_in) curl_mime_free(mime);
}

HandleRegistry::HandleRegistry() noexcept = default;

HandleRegistry::~HandleRegistry() { Clear(); }

HandleNumber HandleRegistry::Insert(Entry entry) noexcept {
  // Relaxed order is enough because only the uniqueness of the number matters, not the order of
  // other memory. Counting starts at 1, which leaves 0 for the null handle and for failure.
  const HandleNumber number = next_number.fetch_add(1, std::memory_order_relaxed);
  try {
    live_.emplace(number, std::move(entry));
  } catch (const std::bad_alloc &) {
    // entry was passed by value, so the object it owns is destroyed on this return.
    return 0;
  }
  // The map may have moved its entries.
  cached_number_ = 0;
  cached_ = nullptr;
  return number;
}

HandleNumber HandleRegistry::Add(std::unique_ptr<Transfer> transfer) noexcept {
  Transfer *raw = transfer.get();
  const HandleNumber number = Insert(Entry{HandleKind::Easy, std::move(transfer), nullptr, {}});
  // raw was read before the move emptied the pointer, and may be used only for a nonzero number:
  // after a failure the object is already gone.
  if (number) raw->set_number(number);
  return number;
}

namespace {

// Keeps a structure alive and counted as being sent for as long as the hold exists. The
// destructor's body runs before the member is released, so the count is lowered while the
// structure still exists. The structure given must not be null.
class SendHold {
 public:
  explicit SendHold(std::shared_ptr<MimeStructure> structure) noexcept : structure_(std::move(structure)) {
    ++structure_->senders;
  }
  ~SendHold() { --structure_->senders; }
  SendHold(const SendHold &) = delete;
  SendHold &operator=(const SendHold &) = delete;

 private:
  std::shared_ptr<MimeStructure> structure_;
};

}  // namespace

std::shared_ptr<void> HoldToSend(std::shared_ptr<MimeStructure> structure) noexcept {
  MimeStructure *sent = structure.get();
  try {
    // It points at the structure, as every value a transfer keeps points at what libcurl
    // was given.
    return std::shared_ptr<void>(std::make_shared<SendHold>(std::move(structure)), sent);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

HandleNumber HandleRegistry::Add(std::shared_ptr<MimeStructure> structure) noexcept {
  MimeStructure *raw = structure.get();
  const HandleNumber number = Insert(Entry{HandleKind::Mime, nullptr, std::move(structure), {}});
  if (number) raw->number = number;
  return number;
}

HandleNumber HandleRegistry::Add(const MimePart &part) noexcept {
  const HandleNumber number = Insert(Entry{HandleKind::MimePart, nullptr, nullptr, part});
  if (!number) return 0;
  // The part's number is also listed in its structure, because ForgetStructure finds the parts
  // through that list.
  if (std::shared_ptr<MimeStructure> owner = FindStructure(part.structure)) {
    try {
      owner->parts.push_back(number);
    } catch (const std::bad_alloc &) {
      // A part missing from the list would stay live after its structure was forgotten, so its
      // entry is taken back and the caller gets 0.
      live_.erase(number);
      cached_number_ = 0;
      cached_ = nullptr;
      return 0;
    }
  }
  return number;
}

HandleNumber HandleRegistry::Add(std::unique_ptr<JsonDocument> document) noexcept {
  // Entry is filled by position: the nulls and {} stand for the fields between kind and document.
  // A change to the order of Entry's fields must be matched in each Add.
  return Insert(Entry{HandleKind::Json, nullptr, nullptr, {}, std::move(document)});
}

HandleNumber HandleRegistry::Add(std::unique_ptr<MultiHandle> multi) noexcept {
  MultiHandle *raw = multi.get();
  const HandleNumber number = Insert(Entry{HandleKind::Multi, nullptr, nullptr, {}, nullptr, std::move(multi)});
  if (number) raw->set_number(number);
  return number;
}

HandleNumber HandleRegistry::Add(std::unique_ptr<ShareHandle> share) noexcept {
  return Insert(Entry{HandleKind::Share, nullptr, nullptr, {}, nullptr, nullptr, std::move(share)});
}

HandleRegistry::Entry *HandleRegistry::Find(HandleNumber number, HandleKind kind) noexcept {
  Entry *entry = nullptr;
  // 0 marks an empty cache, so it must not match here, or the null cached_ would be dereferenced
  // below.
  if (number && number == cached_number_) {
    entry = cached_;
  } else {
    auto found = live_.find(number);
    if (found == live_.end()) return nullptr;
    entry = &found->second;
    cached_number_ = number;
    cached_ = entry;
  }
  // The kind is checked on cache hits too, since an entry is cached whatever its kind. If 7 is a
  // MIME structure, asking for it as Easy caches it and returns null; asking again as Mime then
  // hits the cache.
  return entry->kind == kind ? entry : nullptr;
}

Transfer *HandleRegistry::FindTransfer(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::Easy);
  return entry ? entry->transfer.get() : nullptr;
}

std::shared_ptr<MimeStructure> HandleRegistry::FindStructure(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::Mime);
  // The caller gets a share of its own, so the structure stays alive even if its number is
  // forgotten meanwhile. The lookups that return plain pointers give no such hold.
  return entry ? entry->structure : nullptr;
}

MimePart *HandleRegistry::FindPart(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::MimePart);
  return entry ? &entry->part : nullptr;
}

JsonDocument *HandleRegistry::FindDocument(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::Json);
  return entry ? entry->document.get() : nullptr;
}

void HandleRegistry::RemoveDocuments(HandleNumber number) noexcept {
  // 0 is never given to a handle, so it can stand for all documents here. A number of another kind
  // removes nothing.
  if (number) {
    if (Find(number, HandleKind::Json)) live_.erase(number);
  } else {
    for (auto it = live_.begin(); it != live_.end();)
      it = it->second.kind == HandleKind::Json ? live_.erase(it) : std::next(it);
  }
  cached_number_ = 0;
  cached_ = nullptr;
}

MultiHandle *HandleRegistry::FindMulti(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::Multi);
  return entry ? entry->multi.get() : nullptr;
}

ShareHandle *HandleRegistry::FindShare(HandleNumber number) noexcept {
  Entry *entry = Find(number, HandleKind::Share);
  return entry ? entry->share.get() : nullptr;
}

std::optional<HandleRegistry::Entry> HandleRegistry::Take(HandleNumber number, HandleKind kind) noexcept {
  // The map is searched directly, not through Find, which would cache an entry about to be erased.
  auto found = live_.find(number);
  if (found == live_.end() || found->second.kind != kind) return std::nullopt;
  // The object is moved out first, so the erase destroys only an empty shell. It ends when the
  // caller drops the result, by which time neither map nor cache knows the number.
  std::optional<Entry> entry(std::move(found->second));
  live_.erase(found);
  cached_number_ = 0;
  cached_ = nullptr;
  return entry;
}

void HandleRegistry::RemoveMulti(HandleNumber number) noexcept { Take(number, HandleKind::Multi); }

void HandleRegistry::RemoveShare(HandleNumber number) noexcept { Take(number, HandleKind::Share); }

void HandleRegistry::RemoveTransfer(HandleNumber number) noexcept {
  std::optional<Entry> entry = Take(number, HandleKind::Easy);
  if (!entry) return;
  std::unique_ptr<Transfer> transfer = std::move(entry->transfer);
  Run *run = transfer->run();
  // Outside a run the transfer is destroyed on this return. Inside one, it is retired and the run
  // becomes its owner.
  if (!run) return;
  transfer->Retire();
  try {
    // push_back obtains its memory before it moves the argument, so after a failure transfer still
    // owns the object for the release below.
    run->retired.push_back(std::move(transfer));
  } catch (const std::bad_alloc &) {
    // The run reads the rest after this; better lost than freed under it.
    static_cast<void>(transfer.release());
  }
}

void HandleRegistry::ForgetStructure(HandleNumber number) noexcept {
  std::optional<Entry> entry = Take(number, HandleKind::Mime);
  if (!entry) return;
  std::shared_ptr<MimeStructure> structure = std::move(entry->structure);
  // The loop walks the structure's own list, not the map, so erasures by the nested call cannot
  // upset it. For structure 3 with parts 4 and 5, where 5 contains structure 6, the numbers 3, 4,
  // 5 and 6 all go, with any parts of 6.
  for (HandleNumber part_number : structure->parts) {
    auto part = live_.find(part_number);
    if (part == live_.end()) continue;
    // The nested number must be read before the erase destroys the part's entry.
    const HandleNumber nested = part->second.part.subparts;
    live_.erase(part);
    if (nested) ForgetStructure(nested);
  }
  // A transfer may still hold the structure, so the list is emptied: its numbers no longer name
  // anything.
  structure->parts.clear();
}

void HandleRegistry::Clear() noexcept {
  // Transfers first: they may hold structures, be in a multi handle or use a share, and
  // none of those holds anything of theirs.
  for (auto it = live_.begin(); it != live_.end();)
    it = it->second.kind == HandleKind::Easy ? live_.erase(it) : std::next(it);
  live_.clear();
  cached_number_ = 0;
  cached_ = nullptr;
}

// The pointers are borrowed and hold only until their transfers are removed. When memory runs out
// the list is empty, which looks the same as having no transfers.
std::vector<Transfer *> HandleRegistry::Transfers() noexcept {
  std::vector<Transfer *> transfers;
  try {
    for (auto &[number, entry] : live_)
      if (entry.kind == HandleKind::Easy) transfers.push_back(entry.transfer.get());
  } catch (const std::bad_alloc &) {
    return {};
  }
  // The map has no order of its own; as numbers only rise, sorting by them puts the transfers in
  // the order they were added.
  std::sort(transfers.begin(), transfers.end(),
            [](const Transfer *a, const Transfer *b) { return a->number() < b->number(); });
  return transfers;
}

HandleRegistry &Handles(GlobalData *gd) noexcept { return PackageData(gd)->handles; }

std::optional<HandleNumber> HandleArgumentNumber(GlobalData *gd, const RXSTRING &arg) noexcept {
  void *value = nullptr;
  if (RxStrToPointer(gd, &arg, &value) != 0) return std::nullopt;
  // The parsed pointer value serves purely as a number and is never dereferenced.
  return static_cast<HandleNumber>(reinterpret_cast<uintptr_t>(value));
}

namespace {

// The argument's number and whether it names a live handle of the kind: nullopt (error
// 5 raised) when it does not; 0 for the empty argument, the null handle.
template <typename Found>
std::optional<Found> Convert(GlobalData *gd, const RXSTRING &arg,
                             Found (HandleRegistry::*find)(HandleNumber)) noexcept {
  // Callers have two things to test: nullopt means an error was raised, while a result holding a
  // null pointer means the null handle. The member pointer find fixes the kind, so the number of a
  // live handle of another kind also ends in the error.
  std::optional<HandleNumber> number = HandleArgumentNumber(gd, arg);
  if (number && *number == 0) return Found();
  if (number) {
    if (Found found = (Handles(gd).*find)(*number)) return found;
  }
  LARIAT_RAISE(gd, Error::InvalidHandle);
  return std::nullopt;
}

}  // namespace

std::optional<Transfer *> TransferArgument(GlobalData *gd, const RXSTRING &arg, TransferUse use) noexcept {
  std::optional<Transfer *> transfer = Convert(gd, arg, &HandleRegistry::FindTransfer);
  // The null handle has no state to ask for, and a call that ends the transfer passes whatever its
  // state, so both leave before the switch.
  if (!transfer || !*transfer || use == TransferUse::Ends) return transfer;
  switch ((*transfer)->State()) {
    case TransferState::Idle: return transfer;
    case TransferState::Running:
      // A reading call passes during a run; a changing one gets HandleBusy. An abandoned transfer
      // refuses both.
      if (use == TransferUse::Reads) return transfer;
      LARIAT_RAISE(gd, Error::HandleBusy);
      return std::nullopt;
    case TransferState::Abandoned: LARIAT_RAISE(gd, Error::TransferAbandoned); return std::nullopt;
  }
  return transfer;
}

std::optional<std::shared_ptr<MimeStructure>> StructureArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  return Convert(gd, arg, &HandleRegistry::FindStructure);
}

std::optional<MimePart *> PartArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  return Convert(gd, arg, &HandleRegistry::FindPart);
}

namespace {

// As Convert, but the null handle counts as an error too, so a caller that gets a value can use
// the pointer without a second test.
template <typename Found>
std::optional<Found> ConvertLive(GlobalData *gd, const RXSTRING &arg,
                                 Found (HandleRegistry::*find)(HandleNumber)) noexcept {
  std::optional<Found> found = Convert(gd, arg, find);
  // A nullopt from Convert has raised its error already and is passed on; only a null result
  // raises one here.
  if (found && !*found) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    return std::nullopt;
  }
  return found;
}

}  // namespace

std::optional<MultiHandle *> MultiArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  return ConvertLive(gd, arg, &HandleRegistry::FindMulti);
}

std::optional<ShareHandle *> ShareArgument(GlobalData *gd, const RXSTRING &arg) noexcept {
  return ConvertLive(gd, arg, &HandleRegistry::FindShare);
}
