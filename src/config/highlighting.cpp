/*
 * Maps a file name to a colouring by its extension alone, and a colouring to a new lexer.
 */
#include "config/highlighting.h"

#include "config/ini_lexer.h"
#include "config/json_lexer.h"
#include "config/log_lexer.h"
#include "config/template_lexer.h"

namespace corvexa::config {

Highlighting highlighting_for_name(const QString& name) {
  // "etc/A.JSON" is cut to "A.JSON", its dot is at 1 and the extension becomes "json". "cam1" and
  // "cam1." both give an empty extension, hence INI.
  const QString last = name.section('/', -1);
  const qsizetype dot = last.lastIndexOf('.');
  const QString extension = dot < 0 ? QString() : last.mid(dot + 1).toLower();
  if (extension == QLatin1String("json")) return Highlighting::JSON;
  if (extension == QLatin1String("beg") || extension == QLatin1String("con") ||
      extension == QLatin1String("end"))
    return Highlighting::TEMPLATE;
  if (extension == QLatin1String("log")) return Highlighting::LOG;
  if (extension == QLatin1String("txt")) return Highlighting::NONE;
  return Highlighting::INI;
}

QsciLexer* make_lexer(Highlighting highlighting, QObject* parent) {
  switch (highlighting) {
    case Highlighting::INI: return new IniLexer(parent);
    case Highlighting::JSON: return new JsonLexer(parent);
    case Highlighting::TEMPLATE: return new TemplateLexer(parent);
    case Highlighting::LOG: return new LogLexer(parent);
    // Without a default label the compiler can warn about a new enumerator that has no lexer.
    case Highlighting::NONE: break;
  }
  return nullptr;
}

}  // namespace corvexa::config
