#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Reads an ISO-8601 date with an optional time of day and an optional zone:
//   date   YYYY-MM-DD or YYYYMMDD (the year may also be a sign and six digits)
//   time   "T" or " ", then hh, hh:mm, hh:mm:ss or hh:mm:ss.fff (also without the colons);
//          the fraction, after "." or ",", has one or more digits (kept to the millisecond)
//   zone   after a time only: "Z", or a sign with hh:mm or hhmm
// A text with a zone is an instant; one without is a wall-clock time in `local` already.
// The result is expressed in `local`; any other text gives none.
std::optional<QDateTime> parseIso8601(const QString &text, const QTimeZone &local = QTimeZone::systemTimeZone());
