#pragma once
// What of a destination or an error text may be shown: tokens, passwords and
// webhook keys become "****" before anything reaches a log line or a report.

#include <QString>
#include <QStringList>

namespace corvexa::notify {

inline constexpr char MASK[] = "****";

// The destination URL with its secret parts masked: the mail password, the
// Slack and Telegram tokens, a Discord webhook's token, a Teams webhook's
// path. Text that is no URL of ours keeps only its scheme.
QString masked_destination(const QString& url);

// The text with every occurrence of each non-empty secret masked (libcurl's
// error texts repeat the URL, which for Telegram holds the bot token).
QString redact(QString text, const QStringList& secrets);

}  // namespace corvexa::notify
