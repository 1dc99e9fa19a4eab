/*
 * Carries out one blocking HTTP request on a libcurl easy handle and turns the outcome into a
 * Response. Connection::perform sets the options anew, then libcurl calls back during
 * curl_easy_perform: on_connected starts the read clock, on_header collects headers and the status
 * that tells on_body where the bytes go, and on_progress watches for idle time. The callbacks
 * share one Transfer on perform's stack. A callback that ends the transfer first sets a flag
 * there, from which failure_text later names the cause.
 */
#include "http/http_request.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <cstdlib>
#include <new>

#include "http/curl_handles.h"

namespace corvexa::http {
namespace {

using Clock = std::chrono::steady_clock;

struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Slist = CurlSlist;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

void append(Slist& list, const QByteArray& line) { append_line(list, line); }

bool has_header(const Request& request, const QByteArray& name) {
  for (const auto& [key, value] : request.headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Device APIs and health checks always go to the local end of a tunnel; a
// proxy from the environment must never see them. Proxies stay in use for
// everything else (the online extras).
QByteArray no_proxy_list() {
  QByteArray hosts = "localhost,127.0.0.1,::1";
  // CURLOPT_NOPROXY replaces the list libcurl would read from the environment, so that list is
  // added here. The first non-empty variable wins: no_proxy=example.org appends ",example.org".
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      hosts += ',';
      hosts += value;
      break;
    }
  }
  return hosts;
}

// Holds references only, so the request and the response must outlive the transfer.
struct Transfer {
  const Request& request;
  Response& response;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_up = 0;
  curl_off_t last_down = 0;
  bool connected = false;
  bool body_too_large = false;
  bool read_timed_out = false;
  bool sink_refused = false;
  long status = 0;  // of the latest status line, so the body knows where it goes
};

// Before the first status line the status is 0, which counts as not 2xx.
bool to_sink(const Transfer& transfer) {
  return transfer.request.body_sink && transfer.status >= 200 && transfer.status < 300;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (to_sink(transfer)) {
    transfer.last_activity = Clock::now();
    if (!transfer.request.body_sink(QByteArrayView(data, qsizetype(bytes)))) {
      transfer.sink_refused = true;
      return 0;
    }
    return bytes;
  }
  const qint64 limit = transfer.request.max_body_bytes;
  // Checked before appending: with a limit of 100 and 90 bytes held, a piece of 20 ends the
  // transfer, while one of 10 still fits. This also catches answers that do not announce their
  // size.
  if (limit > 0 && transfer.response.body.size() + qint64(bytes) > limit) {
    transfer.body_too_large = true;
    return 0;  // anything but `bytes` ends the transfer
  }
  transfer.response.body.append(data, qsizetype(bytes));
  transfer.last_activity = Clock::now();
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  transfer.last_activity = Clock::now();
  const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
  Response& response = transfer.response;
  if (line.startsWith("HTTP/")) {
    // A new status line (after 100 Continue, say) starts a new header block.
    response.headers.clear();
    // "HTTP/1.1 404 Not Found" gives code_start 9 and code_end 12, so status 404 and reason "Not
    // Found". Without a reason phrase code_end is -1, the code runs to the end of the line and the
    // reason stays empty.
    const qsizetype code_start = line.indexOf(' ') + 1;
    const qsizetype code_end = line.indexOf(' ', code_start);
    transfer.status = line.mid(code_start, code_end < 0 ? -1 : code_end - code_start).toLong();
    response.reason = code_end < 0 ? QByteArray() : line.mid(code_end + 1);
    return bytes;
  }
  const qsizetype colon = line.indexOf(':');
  // Skips the blank line that ends a header block and lines without a name.
  if (colon <= 0) return bytes;
  const QByteArray name = line.left(colon).trimmed().toLower();
  const QByteArray value = line.mid(colon + 1).trimmed();
  auto it = response.headers.find(name);
  if (it == response.headers.end()) {
    response.headers.insert(name, value);
  } else {
    *it += ", " + value;
  }
  return bytes;
}

// Called once the connection is open (or reused), before the request goes
// out: the read time-out counts from here, the connect time-out before.
int on_connected(void* user, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.connected = true;
  transfer.last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl's own low-speed limit counts whole seconds and runs only while data
// flows; the idle time is watched here instead. libcurl calls this about once
// a second while nothing arrives, so a read time-out ends up to a second late.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  // Bytes sent count as activity too, so a long upload does not run into the read time-out while
  // it still moves.
  if (down != transfer.last_down || up != transfer.last_up) {
    transfer.last_down = down;
    transfer.last_up = up;
    transfer.last_activity = now;
  }
  const auto limit = transfer.request.timeouts.read;
  if (transfer.connected && limit.count() > 0 && now - transfer.last_activity > limit) {
    transfer.read_timed_out = true;
    return 1;  // aborts with CURLE_ABORTED_BY_CALLBACK
  }
  return 0;
}

QString failure_text(CURLcode code, const Transfer& transfer, const char* detail) {
  const QString more =
      *detail ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
  // The flags come before the codes: a callback that aborts leaves only a general libcurl code,
  // which would hide the real cause.
  if (transfer.sink_refused) return QStringLiteral("the receiver of the body ended the transfer");
  if (transfer.body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return QStringLiteral("answer larger than the limit of %1 bytes")
        .arg(transfer.request.max_body_bytes);
  }
  if (transfer.read_timed_out) {
    return QStringLiteral("no data received for %1 ms (read time-out)")
        .arg(transfer.request.timeouts.read.count());
  }
  // Once connected, a libcurl time-out is no connect time-out and falls through to libcurl's own
  // text.
  if (code == CURLE_OPERATION_TIMEDOUT && !transfer.connected) {
    return QStringLiteral("not connected within %1 ms (connect time-out): %2")
        .arg(transfer.request.timeouts.connect.count())
        .arg(more);
  }
  if (code == CURLE_COULDNT_CONNECT) {
    return QStringLiteral("connection refused or unreachable: %1").arg(more);
  }
  return more;
}

}  // namespace

// Defined here so that the header needs no libcurl types. The error buffer sits beside the handle
// because libcurl writes to it during a transfer.
struct Connection::Handle {
  CurlEasy curl;
  char error[CURL_ERROR_SIZE] = {};
};

Connection::Connection() : handle_(std::make_unique<Handle>()) {
  // Must come before curl_easy_init, which is why the handle is made in the body and not in the
  // initializer list. A null handle is reported by perform.
  ensure_curl_global_init();
  handle_->curl.reset(curl_easy_init());
}

// Defaulted here, where Handle is complete, as unique_ptr needs that to delete it.
Connection::~Connection() = default;

Response Connection::perform(const Request& request) {
  Response response;
  // Masked once here, since every error text below starts with it.
  const QString what = QString::fromLatin1(request.method) + ' ' + mask_secrets(request.url);
  CURL* curl = handle_->curl.get();
  if (!curl) {
    response.error = what + QStringLiteral(" failed: libcurl could not make a handle");
    return response;
  }
  Transfer transfer{request, response};
  Slist headers;
  Mime mime;
  const QByteArray url = request.url.toUtf8();
  const QByteArray no_proxy = no_proxy_list();
  try {
    // reset keeps the live connection, which is the point of keeping the handle.
    curl_easy_reset(curl);
    // An empty buffer afterwards means libcurl gave no detail, and failure_text falls back to the
    // code's general text.
    handle_->error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->error);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for time-outs, which does not work with requests on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, no_proxy.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeouts.connect.count()));
    // A streamed body has no limit here; the sink decides how much it takes.
    if (request.max_body_bytes > 0 && !request.body_sink) {
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_body_bytes));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    // Progress calls are off by default; without this on_progress would never run and the read
    // time-out would not work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    // An empty value leaves nothing after the colon, which tells libcurl to leave that header out.
    for (const auto& [name, value] : request.headers) append(headers, name + ": " + value);
    // A waited-for 100 Continue costs a second against servers that never send it.
    append(headers, "Expect:");

    const QByteArray method = request.method.toUpper();
    // Parts win over the body: when both are set, the body is not sent.
    if (!request.parts.isEmpty()) {
      mime.reset(curl_mime_init(curl));
      if (!mime) throw std::bad_alloc();
      for (const FormPart& part : request.parts) {
        curl_mimepart* field = curl_mime_addpart(mime.get());
        if (!field) throw std::bad_alloc();
        curl_mime_name(field, part.name.constData());
        // libcurl copies the data; the explicit size keeps zero bytes inside it intact.
        curl_mime_data(field, part.data.constData(), size_t(part.data.size()));
        if (!part.file_name.isEmpty())
          curl_mime_filename(field, part.file_name.toUtf8().constData());
        if (!part.content_type.isEmpty()) curl_mime_type(field, part.content_type.constData());
      }
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    } else if (method == "POST" || method == "PUT" || method == "PATCH" ||
               !request.body.isEmpty()) {
      // The size is given so that a body with zero bytes is not cut short. CURLOPT_POSTFIELDS does
      // not copy, so request.body must stay unchanged until the transfer ends.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
      // Otherwise libcurl labels every body as a submitted HTML form.
      if (!has_header(request, "content-type")) append(headers, "Content-Type:");
    } else if (method == "HEAD") {
      // Without this libcurl would wait for a body that a HEAD answer never has.
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // Changes only the method word; the options above decide how the body is sent. A PUT is set up
    // as a POST and a DELETE without a body as a GET, then renamed.
    if (method != "GET" && method != "POST" && method != "HEAD") {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    // Set after the last append, because the list is null until its first line and libcurl keeps
    // only the pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    long opened = 0;
    // Counts new connections of this transfer alone: 0 when the kept one was reused.
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
    connections_opened_ += opened;
    if (code != CURLE_OK) {
      // Drops headers and body received so far, so a failed response has status 0 and no partial
      // data.
      response = Response{};
      response.error =
          what + QStringLiteral(" failed: ") + failure_text(code, transfer, handle_->error);
      response.body_limit_exceeded = transfer.body_too_large || code == CURLE_FILESIZE_EXCEEDED;
    } else {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    }
  } catch (const std::bad_alloc&) {
    response = Response{};
    response.error = what + QStringLiteral(" failed: out of memory");
  }
  // The handle outlives this request's lists, body and callbacks' state.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  return response;
}

QString mask_secrets(const QString& url) {
  // "/api?user=a&passwd=x1&n=2" becomes "/api?user=a&passwd=********&n=2". The name must directly
  // follow ? or &, so "oldpasswd=" is left as it is.
  static const QRegularExpression passwd(QStringLiteral("([?&]passwd=)[^&#]*"));
  QString masked = url;
  masked.replace(passwd, QStringLiteral("\\1********"));
  return masked;
}

Response perform(const Request& request) {
  Connection connection;
  return connection.perform(request);
}

}  // namespace corvexa::http
