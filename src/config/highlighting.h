#pragma once
// Which colouring a text view uses, and which one a device file gets by its
// name.

#include <QString>

class QObject;
class QsciLexer;

namespace corvexa::config {

enum class Highlighting { NONE, INI, JSON, TEMPLATE, LOG };

// "json" files are JSON, the message templates ("beg", "con", "end") are
// templates, "log" files logs, "txt" files (label lists) plain; everything
// else on the device is an INI file, stream files without extension included.
Highlighting highlighting_for_name(const QString& name);

// A new lexer owned by `parent`; none for NONE.
QsciLexer* make_lexer(Highlighting highlighting, QObject* parent);

}  // namespace corvexa::config
