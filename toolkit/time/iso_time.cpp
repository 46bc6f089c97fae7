/*
 * Parses ISO-8601 dates and times by hand with a Cursor over a QStringView, so each field is read
 * with an exact digit count. parseIso8601 calls readDate, and if text remains it needs a T or a
 * space, then calls readTime and readZone in that order. Every reader moves the shared cursor and
 * fails by returning nothing, and any text left at the end fails the whole read. With a zone the
 * result is an instant converted to local; without one, the date and time are taken as wall-clock
 * time in local.
 */
#include "time/iso_time.h"

namespace {

// Read position over the text. No method moves the position when it fails, so a caller can try one
// form and then fall back to another.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool peekDigit() const { return !atEnd() && isAsciiDigit(m_text[m_pos]); }
    bool peek(QChar c) const { return !atEnd() && m_text[m_pos] == c; }

    bool eat(QChar c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` ASCII digits.
    bool digits(int count, int &out)
    {
        // The length is checked first, so a short tail fails before anything past the end is read.
        // On a non-digit the position stays where it was.
        if (m_pos + count > m_text.size())
            return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = m_text[m_pos + i];
            if (!isAsciiDigit(c))
                return false;
            // For "07" the value goes 0, then 7.
            value = value * 10 + (c.unicode() - '0');
        }
        m_pos += count;
        out = value;
        return true;
    }

    // One or more digits as milliseconds: the first three count, the rest are dropped.
    bool fraction(int &msec)
    {
        if (!peekDigit())
            return false;
        int value = 0;
        int used = 0;
        while (peekDigit()) {
            // Digits past the third are still consumed so the cursor reaches what follows, but
            // they are cut off, not rounded: ".5" gives 500 ms and ".1239" gives 123 ms.
            if (used < 3) {
                value = value * 10 + (m_text[m_pos].unicode() - '0');
                ++used;
            }
            ++m_pos;
        }
        for (; used < 3; ++used)
            value *= 10;
        msec = value;
        return true;
    }

private:
    static bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<QDate> readDate(Cursor &in)
{
    int year = 0;
    // A sign means an expanded year of exactly six digits: "-000012" gives year -12. eat('-') both
    // tests for the minus and consumes it.
    if (in.peek(u'+') || in.peek(u'-')) {
        const bool negative = in.eat(u'-');
        if (!negative)
            in.eat(u'+');
        if (!in.digits(6, year))
            return std::nullopt;
        if (negative)
            year = -year;
    } else if (!in.digits(4, year)) {
        return std::nullopt;
    }
    int month = 0, day = 0;
    // The separator after the year decides the form. With a dash, month and day also need dashes;
    // without one, they must follow as four digits. So a mix of the two forms fails.
    if (in.eat(u'-')) {
        if (!in.digits(2, month) || !in.eat(u'-') || !in.digits(2, day))
            return std::nullopt;
    } else if (!in.digits(2, month) || !in.digits(2, day)) {
        return std::nullopt;
    }
    // QDate rejects impossible dates, such as month 13 or day 31 in a 30-day month.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Minutes and seconds come with a colon after the hours, or straight after them.
std::optional<QTime> readTime(Cursor &in)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!in.digits(2, hour))
        return std::nullopt;
    // The colon after the hours decides the rest. With a colon, seconds also need a colon; without
    // one, seconds are read only if digits follow directly. So "hh:mmss" and "hhmm:ss" both leave
    // text the zone reader rejects.
    const bool colon = in.eat(u':');
    if (colon || in.peekDigit()) {
        if (!in.digits(2, minute))
            return std::nullopt;
        const bool colon2 = colon ? in.eat(u':') : false;
        if (colon2 || (!colon && in.peekDigit())) {
            if (!in.digits(2, second))
                return std::nullopt;
            // A fraction is read only after seconds; in "hh:mm.5" the dot is left to the zone
            // reader, which fails on it.
            if (in.eat(u'.') || in.eat(u',')) {
                if (!in.fraction(msec))
                    return std::nullopt;
            }
        }
    }
    // Hour 24 is rejected, so "24:00" for the end of the day fails.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour, minute, second, msec);
}

// Seconds east of UTC, or none when no zone follows; an invalid zone fails the read.
bool readZone(Cursor &in, std::optional<int> &offset)
{
    // At the end of the text there is simply no zone, and offset stays empty.
    if (in.atEnd())
        return true;
    if (in.eat(u'Z')) {
        offset = 0;
        return true;
    }
    int sign = 0;
    if (in.eat(u'+'))
        sign = 1;
    else if (in.eat(u'-'))
        sign = -1;
    else
        return false;
    int hours = 0, minutes = 0;
    if (!in.digits(2, hours))
        return false;
    // The colon inside the zone is optional, but the minutes are not: "+05" alone fails.
    in.eat(u':');
    if (!in.digits(2, minutes))
        return false;
    if (hours > 23 || minutes > 59)
        return false;
    // For "-05:30" this gives -1 * (5*3600 + 30*60) = -19800 seconds.
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

}  // namespace

std::optional<QDateTime> parseIso8601(const QString &text, const QTimeZone &local)
{
    Cursor in(text);
    const std::optional<QDate> date = readDate(in);
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    std::optional<int> offset;
    if (!in.atEnd()) {
        // A date alone is accepted; anything after it must open the time with T or a space.
        if (!in.eat(u'T') && !in.eat(u' '))
            return std::nullopt;
        const std::optional<QTime> t = readTime(in);
        if (!t)
            return std::nullopt;
        time = *t;
        if (!readZone(in, offset))
            return std::nullopt;
    }
    // Rejects text that follows a complete zone, such as anything after "Z".
    if (!in.atEnd())
        return std::nullopt;

    QDateTime result;
    if (offset) {
        // The offset is subtracted to get UTC: 10:00+02:00 becomes 08:00 UTC, which is then
        // expressed in local.
        const QDateTime utc = QDateTime(*date, time, Qt::UTC).addSecs(-*offset);
        result = utc.toTimeZone(local);
    } else {
        result = QDateTime(*date, time, local);
    }
    // Any invalid combination of date, time and zone gives none instead of an invalid QDateTime.
    if (!result.isValid())
        return std::nullopt;
    return result;
}
