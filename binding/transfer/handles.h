// Transfer, MIME and MIME-part handles. A REXX program holds a handle as a small number
// that no other handle of the process ever gets; the number is checked against the
// thread's live handles of the expected kind before libcurl sees what it stands for.
#pragma once

#include "rxframe.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Transfer;
class JsonDocument;
class MultiHandle;
class ShareHandle;

enum class HandleKind { Easy, Mime, MimePart, Json, Multi, Share };

using HandleNumber = uint64_t;

// A MIME structure made by CurlMimeInit. The program holds it through its number until
// CurlMimeFree; a transfer given it with MIMEPOST holds it too, until the transfer lets
// go. Given to a part with CurlMimeSubparts it belongs to that part (libcurl frees it
// with the part) and is not freed here.
struct MimeStructure {
  explicit MimeStructure(curl_mime *made) noexcept : mime(made) {}
  ~MimeStructure();
  MimeStructure(const MimeStructure &) = delete;
  MimeStructure &operator=(const MimeStructure &) = delete;

  curl_mime *mime;
  HandleNumber number = 0;
  std::vector<HandleNumber> parts;
  HandleNumber nested_in = 0;  // the part whose contents it is, or 0
  int senders = 0;             // the holds of transfers that are given it to send
};

// A transfer's hold on a structure it is to send, counted in the structure while it lasts;
// it points at the structure, and is null when there is no memory for it.
std::shared_ptr<void> HoldToSend(std::shared_ptr<MimeStructure> structure) noexcept;

// A part of a structure; it lives as long as its structure.
struct MimePart {
  curl_mimepart *part;
  HandleNumber structure;
  HandleNumber subparts = 0;  // the structure nested in it, or 0
};

// The thread's live handles: what each number stands for, and its kind.
class HandleRegistry {
 public:
  HandleRegistry() noexcept;
  HandleRegistry(const HandleRegistry &) = delete;
  HandleRegistry &operator=(const HandleRegistry &) = delete;
  ~HandleRegistry();

  // Records a handle under a new number; 0 when it cannot be recorded (the object is
  // then released).
  HandleNumber Add(std::unique_ptr<Transfer> transfer) noexcept;
  HandleNumber Add(std::shared_ptr<MimeStructure> structure) noexcept;
  HandleNumber Add(const MimePart &part) noexcept;
  HandleNumber Add(std::unique_ptr<JsonDocument> document) noexcept;
  HandleNumber Add(std::unique_ptr<MultiHandle> multi) noexcept;
  HandleNumber Add(std::unique_ptr<ShareHandle> share) noexcept;

  Transfer *FindTransfer(HandleNumber number) noexcept;
  std::shared_ptr<MimeStructure> FindStructure(HandleNumber number) noexcept;
  MimePart *FindPart(HandleNumber number) noexcept;
  JsonDocument *FindDocument(HandleNumber number) noexcept;
  MultiHandle *FindMulti(HandleNumber number) noexcept;
  ShareHandle *FindShare(HandleNumber number) noexcept;

  // Ends a transfer (its handle and every value it holds); what a run still reads of it
  // goes with the run.
  void RemoveTransfer(HandleNumber number) noexcept;
  // Forgets a structure's number, the numbers of its parts and of the structures nested
  // in them, however deep; the structure itself goes when nothing else holds it.
  void ForgetStructure(HandleNumber number) noexcept;
  // Ends a JSON document; with 0, every one of the thread's.
  void RemoveDocuments(HandleNumber number = 0) noexcept;
  // Ends a multi or share handle; what it served has let go of it by then.
  void RemoveMulti(HandleNumber number) noexcept;
  void RemoveShare(HandleNumber number) noexcept;
  // Ends every handle, as the thread's package data goes.
  void Clear() noexcept;

  // Every live transfer, in the order of their numbers.
  std::vector<Transfer *> Transfers() noexcept;

 private:
  struct Entry {
    HandleKind kind;
    std::unique_ptr<Transfer> transfer;
    std::shared_ptr<MimeStructure> structure;
    MimePart part{};
    std::unique_ptr<JsonDocument> document{};
    std::unique_ptr<MultiHandle> multi{};
    std::unique_ptr<ShareHandle> share{};
  };
  HandleNumber Insert(Entry entry) noexcept;
  Entry *Find(HandleNumber number, HandleKind kind) noexcept;
  // Takes the entry of a live handle of the kind out of the map, before its end can
  // release what is forgotten here; nullopt when there is none.
  std::optional<Entry> Take(HandleNumber number, HandleKind kind) noexcept;

  std::unordered_map<HandleNumber, Entry> live_;
  // The last number looked up: programs use one handle for many calls in a row.
  HandleNumber cached_number_ = 0;
  Entry *cached_ = nullptr;
};

HandleRegistry &Handles(GlobalData *gd) noexcept;

// Converts a handle argument. The empty argument is the null handle (nullopt is never
// returned for it: the result then holds a null pointer); a text that is not the number
// of a live handle of the kind raises internal error 5 and gives nullopt.
// What the call does to the transfer decides what it may do while a run holds it: a call
// that reads it works while the run goes on; one that changes it gives internal error 16
// then; both give 20 once the run was abandoned. The call that ends it always works.
enum class TransferUse { Reads, Changes, Ends };
std::optional<Transfer *> TransferArgument(GlobalData *gd, const RXSTRING &arg,
                                           TransferUse use = TransferUse::Reads) noexcept;
std::optional<std::shared_ptr<MimeStructure>> StructureArgument(GlobalData *gd, const RXSTRING &arg) noexcept;
std::optional<MimePart *> PartArgument(GlobalData *gd, const RXSTRING &arg) noexcept;
// A multi or share handle argument: nullopt (error 5 raised) unless it names a live one;
// the null handle is none.
std::optional<MultiHandle *> MultiArgument(GlobalData *gd, const RXSTRING &arg) noexcept;
std::optional<ShareHandle *> ShareArgument(GlobalData *gd, const RXSTRING &arg) noexcept;

// The number a handle argument names, or nullopt when it is not a number (no error raised).
std::optional<HandleNumber> HandleArgumentNumber(GlobalData *gd, const RXSTRING &arg) noexcept;
