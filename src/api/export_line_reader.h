#pragma once
// One line of the time-series store's export answer (an object of `metric`,
// `values` and `timestamps` in ms) as a series with its points' start times.
//
// Lines of the shape the store writes are read with simdjson, which is what
// keeps a million points within the time the download takes. Every other
// line goes to QJsonDocument, which has always defined what a line means:
// fields besides the three, repeated fields, labels that are not strings,
// values that are arrays or objects, timestamps that are not integers, the
// numbers the two parsers read differently (zeros written as fractions, which
// Qt keeps positive and refuses when they underflow), the lenient strings only
// Qt accepts (lone surrogates, bad escapes, raw control characters), and text
// that is not JSON at all, whose error QJsonDocument words. So a line gives
// the same series, or the same error, whichever half reads it.
//
// Threads: one reader per thread; it keeps simdjson's buffers between lines.

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

#include "api/series_map.h"

namespace corvexa::api {

class ExportLineReader {
public:
  // Bytes after a line that simdjson may read (but that do not change what it
  // reads) when the line is handed over as `padded`.
  static constexpr qsizetype PADDING = 64;

  ExportLineReader();
  ~ExportLineReader();
  ExportLineReader(const ExportLineReader&) = delete;
  ExportLineReader& operator=(const ExportLineReader&) = delete;

  // The line's series; BadAnswerError naming `line_number` when it cannot be
  // read. `padded`: PADDING readable bytes follow the line in memory (the
  // rest of the answer); otherwise the line is copied into a padded buffer.
  Series read(QByteArrayView line, qsizetype line_number, bool padded);

  // The simdjson half alone: none when the line is not of the store's shape
  // or not JSON, which leaves it to read_with_qt.
  std::optional<Series> read_store_shape(QByteArrayView line, bool padded);
  // The QJsonDocument half alone.
  static Series read_with_qt(QByteArrayView line, qsizetype line_number);
  // A whole answer read line by line with read_with_qt alone: how every
  // answer was read before simdjson, and so what parse_export must give
  // (the tests and the benchmark compare against it).
  static SeriesMap read_all_with_qt(const QByteArray& body);

private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  QByteArray padded_;  // the last line that had no padding of its own
};

}  // namespace corvexa::api
