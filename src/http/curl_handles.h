#pragma once
// Owning handles for libcurl objects and the one-time global set-up, shared
// by the HTTP client and the other senders built on libcurl.

#include <curl/curl.h>

#include <QByteArray>
#include <memory>

namespace corvexa::http {

// curl_global_init is not thread-safe and must precede every handle; the
// first transfer may come from any pool thread.
void ensure_curl_global_init();

struct CurlEasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// Appends one line; throws std::bad_alloc when libcurl cannot.
void append_line(CurlSlist& list, const QByteArray& line);

}  // namespace corvexa::http
