// Share handles: cookies, the DNS cache, TLS sessions, connections and the public suffix
// list, shared between the transfers that use one. All of them run on the thread that
// owns the share, so libcurl needs no locks for it.
#pragma once

#include "rxframe.h"
#include "setopt.h"

#include <curl/curl.h>

#include <memory>

class Transfer;

class ShareHandle {
 public:
  // Null when libcurl gives no share handle.
  static std::unique_ptr<ShareHandle> Create() noexcept;
  ShareHandle(const ShareHandle &) = delete;
  ShareHandle &operator=(const ShareHandle &) = delete;
  ~ShareHandle();

  CURLSH *share() const noexcept { return share_; }
  // Ends libcurl's share; false, with libcurl's answer in *code, while a handle uses it.
  bool Cleanup(CURLSHcode *code) noexcept;
  // Whether cookies are shared.
  bool cookies() const noexcept { return cookies_; }
  void set_cookies(bool shared) noexcept { cookies_ = shared; }

 private:
  explicit ShareHandle(CURLSH *share) noexcept : share_(share) {}

  CURLSH *share_;
  bool cookies_ = false;
};

// CurlSetopt's SHARE: the transfer uses the share its value names from now on, or none
// for the empty value.
Outcome SetShare(GlobalData *gd, Transfer &transfer, const RXSTRING &value) noexcept;
