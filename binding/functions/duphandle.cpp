// CurlDuphandle: a new transfer handle set up as another one is.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "transfer.h"

#include <new>

namespace {

// Whether a copy of the transfer takes the stream: a routine serves every transfer until
// it is removed, and every transfer reads an input stem from its start; a file, and a
// stem that receives, serve the original's next transfer only.
bool Copied(Callback which, const Stream &stream) noexcept {
  return stream.kind == Stream::Kind::Routine || (which == Callback::Upload && stream.kind == Stream::Kind::Stem);
}

}  // namespace

std::unique_ptr<Transfer> Transfer::Copy(const Transfer &original) noexcept {
  CURL *easy = curl_easy_duphandle(original.easy_);
  if (!easy) return nullptr;
  std::unique_ptr<Transfer> copy(new (std::nothrow) Transfer(original.gd_, easy));
  if (!copy) {
    curl_easy_cleanup(easy);
    return nullptr;
  }
  try {
    // What libcurl refers to is never changed in place, so the two handles may hold the
    // same values: a later option on either replaces its own.
    copy->kept_ = original.kept_;
    for (size_t i = 0; i < kCallbackCount; ++i) copy->routines_named_[i] = original.routines_named_[i];
    for (size_t i = 0; i < kStreamCount; ++i) {
      const Stream &from = original.streams_[i];
      if (!Copied(static_cast<Callback>(i), from)) continue;
      Stream &to = copy->streams_[i];
      to.kind = from.kind;
      to.delimiter = from.delimiter;
      to.data = from.data;
    }
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  copy->receive_limit_ = original.receive_limit_;
  copy->request_body_ = original.request_body_;
  // An upload from a file the copy does not have is no body of the copy's.
  const bool uploads_file = original.streams_[static_cast<size_t>(Callback::Upload)].kind == Stream::Kind::File;
  if (uploads_file) copy->request_body_.kind = RequestBody::Kind::None;
  // libcurl copied the original's callback data, stream pointers and error buffer.
  Transfer *self = copy.get();
  bool installed = copy->Install(Callback::Body) == CURLE_OK && copy->Install(Callback::Header) == CURLE_OK &&
                   copy->Install(Callback::Upload) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_XFERINFODATA, self) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_DEBUGDATA, self) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_STDERR, stderr) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, copy->error_buffer_) == CURLE_OK;
  // Without the original's error file its records go to libcurl's own verbose output.
  if (copy->routine(Callback::Debug).empty())
    installed = curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, nullptr) == CURLE_OK && installed;
  if (uploads_file)
    installed = curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1)) == CURLE_OK && installed;
  // libcurl does not copy the share.
  if (original.share_) {
    installed = curl_easy_setopt(easy, CURLOPT_SHARE, original.share_) == CURLE_OK && installed;
    copy->share_ = original.share_;
  }
  return installed ? std::move(copy) : nullptr;
}

LARIAT_FUNCTION(CurlDuphandle) {
  GlobalData *gd = BeginCurlFunction(Function::CurlDuphandle, argc, argv);
  if (!gd) return 1;
  std::optional<Transfer *> original = TransferArgument(gd, argv[0]);
  if (!original) return RxReturnString(gd, result, "");
  if (!*original) {
    LARIAT_RAISE(gd, Error::InvalidHandle);
    return RxReturnString(gd, result, "");
  }
  std::unique_ptr<Transfer> copy = Transfer::Copy(**original);
  const HandleNumber number = copy ? Handles(gd).Add(std::move(copy)) : 0;
  if (!number) LARIAT_RAISE(gd, Error::NoMemory);
  RxTraceInternal(gd, "CurlDuphandle", "After curl_easy_duphandle: handle is %llu",
                  static_cast<unsigned long long>(number));
  return RxReturnPointer(gd, result, reinterpret_cast<void *>(static_cast<uintptr_t>(number)));
}
