// A transfer: one easy handle and everything it uses. Every value the binding makes for
// libcurl (files, copied texts, string lists, form chains, the input stem, a MIME
// structure) belongs to the transfer that was given it, and so do the stems that receive
// its body and header lines and libcurl's error text buffer. The transfer is the
// userdata of every callback libcurl makes for it; it ends with its handle (CurlCleanup,
// or the end of the thread's package data).
#pragma once

#include "handles.h"
#include "rxframe.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A file the binding opened for a transfer, with what is needed to tell the program that
// data could not be written to it.
class TransferFile {
 public:
  TransferFile() = default;
  TransferFile(const TransferFile &) = delete;
  TransferFile &operator=(const TransferFile &) = delete;
  ~TransferFile();

  // Opens name with the C library's mode; false (errno set) when it cannot be opened.
  bool Open(const std::string &name, const char *mode) noexcept;
  FILE *get() const noexcept { return file_; }
  const std::string &name() const noexcept { return name_; }
  explicit operator bool() const noexcept { return file_ != nullptr; }
  // Hands the open file over to another holder (this one is then empty).
  void MoveTo(TransferFile &other) noexcept;

  // Writes for libcurl; a short write is remembered with the system's reason.
  size_t Write(const char *data, size_t length) noexcept;
  // Closes the file. False when any data could not be written (at a write, the final
  // flush or the close), with "name: reason" in *failure.
  bool Close(std::string *failure) noexcept;

 private:
  FILE *file_ = nullptr;
  std::string name_;
  int write_error_ = 0;
};

// Where the received body or header lines go.
struct Sink {
  enum class Kind { Default, File, Stem } kind = Kind::Default;
  TransferFile file;
  std::string stem;       // the stem's name, ending in "."
  std::string delimiter;  // the body's line delimiter
  std::string gathered;   // the body gathered for the stem
  long count = 0;         // header lines set so far

  // Back to libcurl's own destination (the file is closed already).
  void Clear() noexcept;
};

// Where an upload's data come from.
struct Source {
  enum class Kind { Default, File, Stem } kind = Kind::Default;
  TransferFile file;
  std::string data;  // the input stem's elements, joined
  size_t position = 0;
};

class Transfer {
 public:
  // A new transfer with a new easy handle; null when libcurl gives none.
  static std::unique_ptr<Transfer> Create(GlobalData *gd) noexcept;
  // A transfer without a handle, for calls given the null handle: libcurl refuses every
  // option set on it, and nothing set on it outlives it.
  static std::unique_ptr<Transfer> Detached(GlobalData *gd) noexcept;
  Transfer(const Transfer &) = delete;
  Transfer &operator=(const Transfer &) = delete;
  ~Transfer();

  CURL *easy() const noexcept { return easy_; }
  GlobalData *gd() const noexcept { return gd_; }
  HandleNumber number() const noexcept { return number_; }
  void set_number(HandleNumber number) noexcept { number_ = number; }
  bool performing() const noexcept { return performing_; }

  // Keeps a value that libcurl refers to for an option, in place of what the option kept
  // before (a null value just lets go of that). False when no memory is left.
  bool Keep(CURLoption option, std::shared_ptr<void> value) noexcept;
  // libcurl's options are its defaults again (CurlReset): it refers to nothing kept.
  void Reset() noexcept;

  Sink &body() noexcept { return body_; }
  Sink &header() noexcept { return header_; }
  Source &upload() noexcept { return upload_; }
  TransferFile &error_file() noexcept { return error_file_; }

  // libcurl's option for received bytes as this binding sets it: MAXFILESIZE.
  void set_receive_limit(curl_off_t limit) noexcept { receive_limit_ = limit; }
  // Whether a stem may take length more bytes; past the limit the transfer is stopped.
  bool MayGather(size_t gathered, size_t length) noexcept;

  // Sets libcurl's options for where the body, the header lines and the upload go and
  // come from, after one of them changed.
  CURLcode InstallBody() noexcept;
  CURLcode InstallHeader() noexcept;
  CURLcode InstallUpload() noexcept;

  // Before a transfer: the error buffer registered and emptied, an input stem rewound.
  void Prepare() noexcept;
  // After a transfer with libcurl's result: closes the transfer's files and returns the
  // result to report (a failed write to a file, or a stem past its limit, replace a
  // success) with its message in *message.
  CURLcode Conclude(CURLcode code, std::string *message) noexcept;
  // Then delivers the stems and puts the stream options back to libcurl's defaults.
  void Deliver() noexcept;

  const char *error_text() const noexcept { return error_buffer_; }

 private:
  Transfer(GlobalData *gd, CURL *easy) noexcept : gd_(gd), easy_(easy) {}

  GlobalData *gd_;
  CURL *easy_;
  HandleNumber number_ = 0;
  bool performing_ = false;
  bool limit_reached_ = false;
  curl_off_t receive_limit_ = 0;
  Sink body_;
  Sink header_;
  Source upload_;
  TransferFile error_file_;
  std::vector<std::pair<CURLoption, std::shared_ptr<void>>> kept_;
  char error_buffer_[CURL_ERROR_SIZE + 1] = "";
};
