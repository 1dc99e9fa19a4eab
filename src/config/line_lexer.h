#pragma once
// The base of our syntax colourings: the editor's text is styled line by line,
// each line starting from the state its predecessor ended in.
//
// The state is kept in the style of the previous line's end, so restyling can
// start at any line without going back to the top of the document (log files
// shown whole are large). Event-loop thread only, like the editor it styles.

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>

#include "config/scintilla_headers.h"

namespace corvexa::config {

class LineLexer : public QsciLexerCustom {
  Q_OBJECT
public:
  explicit LineLexer(QObject* parent = nullptr);

  void styleText(int start, int end) override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;

protected:
  // Styles `line` (without its end), one style per QChar, into `styles`,
  // starting in `state`; returns the style of the line's end, which is the
  // state the next line starts in. The first line starts in style 0.
  virtual int style_line(const QString& line, int state, QVector<int>& styles) const = 0;
  // The colour of a style on a light and on a dark background.
  virtual QColor style_colour(int style, bool dark) const = 0;
  virtual bool style_bold(int style) const;

private:
  void style_one_line(const QByteArray& bytes, int& state);
  static bool dark_background();
};

}  // namespace corvexa::config
