#pragma once
// What the inputs editor knows of a stream file: the input types and their
// labels, the RTSP substreams, the naming rules of inputs and stream ids,
// and the problem flag the tiles show. Plain values, any thread.

#include <QList>
#include <QPair>
#include <QString>

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::inputs {

inline constexpr int MIN_INPUT_NAME = 3;
inline constexpr int MAX_INPUT_NAME = 64;
inline constexpr const char* REGEXP_INPUT_NAME_TEXT_MASK = "^[a-zA-Z0-9.@ ]{{{},{}}}$";
inline constexpr const char* HELP_BTN = "Help me";
inline constexpr const char* STREAM_ID_PREFIX = "stream";
inline constexpr int RTSP_TYPE = 4;
inline constexpr int URI_TYPE = 2;

// Keys of a stream file (all in its DEFAULT section).
inline constexpr const char* KEY_ENABLE = "enable";
inline constexpr const char* KEY_NAME = "name";
inline constexpr const char* KEY_TYPE = "type";
inline constexpr const char* KEY_URI = "uri";
inline constexpr const char* KEY_URI_L = "uri_l";
inline constexpr const char* KEY_URI_T = "uri_t";
inline constexpr const char* KEY_REC_ENABLE = "rec_enable";
inline constexpr const char* KEY_SMART_REC_ENABLE = "smart_rec_enable";
inline constexpr const char* KEY_REC_TYPE = "rec_type";
inline constexpr const char* KEY_REC_SEGMENT_TIME = "rec_segment_time";
inline constexpr const char* KEY_DROP_FRAME_INTERVAL = "drop-frame-interval";
inline constexpr const char* KEY_ALERT_ABOUT_STATUS = "alert_about_status";

inline constexpr int MIN_REC_SEGMENT_TIME = 120;
inline constexpr int MAX_REC_SEGMENT_TIME = 1200;
inline constexpr int MIN_DROP_FRAME_INTERVAL = 0;
inline constexpr int MAX_DROP_FRAME_INTERVAL = 30;

// Stored type and label, in key order.
const QList<QPair<int, QString>>& INPUT_TYPES();
// Index (as stored in rec_type) and label: high quality, low, thermal.
const QStringList& RTSP_SUBSTREAMS();
// The keys of the three substreams, in the order of RTSP_SUBSTREAMS.
const QStringList& RTSP_SUBSTREAM_KEYS();

// The label of a stored type; "Black test signal" for one not offered.
QString input_type_label(int type);
// The stored type clamped to the offered ones (0 for anything else).
int offered_input_type(qint64 type);

// "^[a-zA-Z0-9.@ ]{3,64}$".
QString input_name_pattern();

// A type above 0 with no uri, or a blank one.
bool input_has_problem(int type, const QString& uri);
bool input_has_problem(const config::RawConfigParserNotifable& document);

// A whole number of the stream's DEFAULT section; the fallback when the key
// is missing or its text is no whole number.
qint64 stream_int(const config::RawConfigParserNotifable& document, const char* key,
                  qint64 fallback);
QString stream_text(const config::RawConfigParserNotifable& document, const char* key,
                    const QString& fallback = {});

// "stream<n>".
QString stream_id(int number);

}  // namespace corvexa::inputs
