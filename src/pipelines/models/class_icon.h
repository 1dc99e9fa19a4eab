#pragma once
// The picture of an object class: the theme's "<class name in lower case>.svg"
// when the theme has one, else its default class icon.

#include <QPixmap>
#include <QSize>
#include <QString>

namespace corvexa::pipelines {

QString class_icon_path(const QString& class_name);
QPixmap class_icon_pixmap(const QString& class_name, const QSize& size);

}  // namespace corvexa::pipelines
