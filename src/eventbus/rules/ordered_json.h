#pragma once
// JSON whose top-level members keep the order they were written in: rule
// files are written in a fixed key order, and a small edit must leave the
// stored order as it was. Qt's objects sort their keys, so the order is kept
// beside them.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvexa::eventbus {

using OrderedMembers = QList<QPair<QString, QJsonValue>>;

// The member names of the top-level object of valid JSON `text`, in the order
// they appear (a repeated name counts once, where it first appears).
QStringList top_level_keys(const QByteArray& text);

// The members as a JSON object indented by four spaces, plain ASCII with
// everything else as \u escapes, ending without a line break. Nested
// objects keep Qt's key order.
QByteArray write_indented_ascii(const OrderedMembers& members);

}  // namespace corvexa::eventbus
