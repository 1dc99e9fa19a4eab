#pragma once
// The `class-id` value of an analytics section and the class chooser's
// selection, both ways: "-1" for every offered class (also when none are
// offered), else the selected indexes joined by ";".

#include <QList>
#include <QString>
#include <QStringList>

namespace corvexa::pipelines {

// The indexes among `offered` (0 .. offered-1) the value selects; unreadable
// and out-of-range items are left out.
QList<int> class_ids_from_value(const QString& value, int offered);
QString class_id_value(const QList<int>& selected, int offered);
// The labels the value selects, in label order for "-1", else in the
// value's order.
QStringList class_labels_for_value(const QString& value, const QStringList& labels);

}  // namespace corvexa::pipelines
