// CurlDuphandle: a new transfer handle set up as another one is.
#include "errors.h"
#include "functions.h"
#include "handles.h"
#include "transfer.h"

#include <new>

namespace {

// A routine serves every transfer until it is removed, so the copy has it too; a file or
// a stem serves the original's next transfer only.
void CopyRoutineSink(const Sink &original, Sink &copy) {
  if (original.kind != Sink::Kind::Routine) return;
  copy.kind = Sink::Kind::Routine;
  copy.routine = original.routine;
  copy.delimiter = original.delimiter;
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
    copy->progress_routine_ = original.progress_routine_;
    copy->debug_routine_ = original.debug_routine_;
    CopyRoutineSink(original.body_, copy->body_);
    CopyRoutineSink(original.header_, copy->header_);
    if (original.upload_.kind == Source::Kind::Stem || original.upload_.kind == Source::Kind::Routine) {
      copy->upload_.kind = original.upload_.kind;
      copy->upload_.data = original.upload_.data;
      copy->upload_.routine = original.upload_.routine;
    }
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  copy->receive_limit_ = original.receive_limit_;
  copy->request_body_ = original.request_body_;
  // An upload from a file the copy does not have is no body of the copy's.
  if (original.upload_.kind == Source::Kind::File) copy->request_body_.kind = RequestBody::Kind::None;
  // libcurl copied the original's callback data, stream pointers and error buffer.
  Transfer *self = copy.get();
  bool installed = copy->InstallBody() == CURLE_OK && copy->InstallHeader() == CURLE_OK &&
                   copy->InstallUpload() == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_XFERINFODATA, self) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_DEBUGDATA, self) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_STDERR, stderr) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, copy->error_buffer_) == CURLE_OK;
  // Without the original's error file its records go to libcurl's own verbose output.
  if (copy->debug_routine_.empty())
    installed = curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, nullptr) == CURLE_OK && installed;
  if (original.upload_.kind == Source::Kind::File)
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
