#pragma once
// The HTTP client's logging category: the connection pools say which origin
// a request went to, whether a kept-alive connection served it and how it
// ended. Only the origin is named, never the path or the query, where
// services carry tokens.

#include <QLoggingCategory>

namespace corvexa::http {

Q_DECLARE_LOGGING_CATEGORY(LOG_HTTP_POOL)

}  // namespace corvexa::http
