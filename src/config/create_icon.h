#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace corvexa::config {

// A label showing the icon at `themed_path` scaled to `size`; when that file is
// missing or does not load, the icon `default_name` looked up through the
// theme. The label gets `object_name` when one is given.
QLabel* create_icon(const QString& themed_path, const QString& default_name, const QSize& size,
                    const QString& object_name = {}, QWidget* parent = nullptr);

}  // namespace corvexa::config
