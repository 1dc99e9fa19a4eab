#include "http/curl_handles.h"

#include <mutex>
#include <new>

namespace corvexa::http {

void ensure_curl_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void append_line(CurlSlist& list, const QByteArray& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.constData());
  if (!grown) throw std::bad_alloc();
  (void)list.release();  // grown is the same list, now one longer
  list.reset(grown);
}

}  // namespace corvexa::http
