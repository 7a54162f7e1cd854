/*
 * Turns field values into the text a report prints, with month names, day names and separators
 * fixed to Brazilian Portuguese. formatValue picks a path by the variant's type: dates and times
 * go to formatDateTime, which scans its format letter by letter, and numbers go mostly to
 * formatNumber. That one takes a parsed format from a shared table, chooses the positive, negative
 * or zero section by the rounded value and lets formatSection build the digits. The table is a
 * static without a lock, so numbers must be formatted on one thread at a time.
 */
#include "report/displayformat.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace kolva::report {

const QLocale &reportLocale()
{
    // Built on the first call and fixed, so the output does not follow the system's language
    // settings.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

namespace {

// Counts how many times the letter at i repeats (case-insensitive).
int runLength(const QString &f, int i)
{
    // The position must lie inside the text. "MMmm" counts as one run of four.
    const QChar c = f.at(i).toLower();
    int n = 1;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString pad(int value, int width)
{
    // Fills with zeros on the left but does not cut: 7 at width 2 gives "07", 123 at width 2 stays
    // "123".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

// Walks the format once; a run of one letter is one code and its length picks the form: "d" gives
// 5, "dd" 05, "ddd" the short day name, "dddd" the long one.
QString formatDateTime(const QDateTime &value, const QString &format)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QLocale &locale = reportLocale();
    QString out;
    // Remembers that an hour code came just before, since "m" stands for both month and minute.
    bool lastWasHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes, and an unclosed quote runs to the end of the
        // format. The continue leaves lastWasHour as it was, so in hh'h'mm the "mm" still prints
        // minutes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? int(format.size()) : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        int n = 1;
        bool hour = false;
        if (lc == QLatin1Char('y')) {
            n = runLength(format, i);
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
        } else if (lc == QLatin1Char('m')) {
            // In "dd/mm/yyyy hh:mm" the first "mm" follows a slash and prints the month; the
            // second follows "hh" and a colon and prints the minutes. Three or more letters name
            // the month even after an hour.
            n = runLength(format, i);
            if (lastWasHour && n <= 2)
                out += n == 2 ? pad(time.minute(), 2) : QString::number(time.minute());
            else if (n >= 4)
                out += locale.monthName(date.month(), QLocale::LongFormat);
            else if (n == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += n == 2 ? pad(date.month(), 2) : QString::number(date.month());
        } else if (lc == QLatin1Char('d')) {
            n = runLength(format, i);
            if (n >= 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? pad(date.day(), 2) : QString::number(date.day());
        } else if (lc == QLatin1Char('h')) {
            n = runLength(format, i);
            out += n >= 2 ? pad(time.hour(), 2) : QString::number(time.hour());
            hour = true;
        } else if (lc == QLatin1Char('n')) {
            n = runLength(format, i);
            out += n >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
        } else if (lc == QLatin1Char('s')) {
            n = runLength(format, i);
            out += n >= 2 ? pad(time.second(), 2) : QString::number(time.second());
        } else if (lc == QLatin1Char('z')) {
            n = runLength(format, i);
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
        } else {
            // Characters that are no code print as they are. One other than a colon or a space,
            // such as a slash, ends the hour's hold on a following "m".
            out += c;
            // Separators between hour and minutes keep "m" meaning minutes.
            if (c == QLatin1Char(':') || c == QLatin1Char(' '))
                hour = lastWasHour;
        }
        lastWasHour = hour;
        i += n;
    }
    return out;
}

namespace {

// One section taken apart: literal text around the number, whether thousands are grouped, the
// least integer digits, and the least and most decimals.
struct NumberSection {
    QString prefix, suffix;
    bool grouping = false;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
};

QStringList splitSections(const QString &format)
{
    // Quotes stay in the pieces because parseSection must still tell literal text from digit
    // places; a semicolon inside quotes does not split. The result has at least one section, and
    // "0;" gives "0" and an empty one.
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

QString unquote(const QString &literal)
{
    // Drops the quote marks and keeps what they enclose; inside one kind of quote the other kind
    // is plain text.
    QString out;
    QChar quote;
    for (const QChar c : literal) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

NumberSection parseSection(const QString &s)
{
    NumberSection section;
    // The first and last digit places outside quotes bound the number; text before them becomes
    // the prefix, text after them the suffix.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Without a digit place the section is literal text. As the zero section of "0;-0;'nil'" it
    // prints just "nil", because formatSection drops the lone 0 when no integer digit is required.
    if (first < 0) {
        section.prefix = unquote(s);
        return section;
    }
    // Separators next to the digits belong to the number.
    while (first > 0 && (s.at(first - 1) == QLatin1Char(',') || s.at(first - 1) == QLatin1Char('.')))
        --first;
    // In "0." the point joins the body and is not printed as a suffix; likewise the loop above
    // takes in the point of ".00", without which its zeros would count as integer digits.
    while (last + 1 < s.size() && (s.at(last + 1) == QLatin1Char(',') || s.at(last + 1) == QLatin1Char('.')))
        ++last;
    section.prefix = unquote(s.left(first));
    section.suffix = unquote(s.mid(last + 1));
    // For "R$ #,0.0#" the prefix is "R$ " and the body "#,0.0#": grouping on, one integer digit at
    // least, one decimal at least and two at most.
    const QString body = s.mid(first, last - first + 1);
    const int point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    section.grouping = intPart.contains(QLatin1Char(','));
    section.minInt = int(intPart.count(QLatin1Char('0')));
    section.minDec = int(decPart.count(QLatin1Char('0')));
    section.maxDec = section.minDec + int(decPart.count(QLatin1Char('#')));
    return section;
}

// The report's locale with and without group separators, made once: a copy with other options
// costs an allocation per number.
const QLocale &numberLocale(bool grouping)
{
    static const QLocale grouped = [] {
        QLocale l = reportLocale();
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l;
    }();
    static const QLocale plain = [] {
        QLocale l = reportLocale();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    // 1234.5 with one decimal reads "1.234,5" from the first and "1234,5" from the second.
    return grouping ? grouped : plain;
}

QChar decimalPoint()
{
    static const QChar point = reportLocale().decimalPoint().at(0);
    return point;
}

// A format parsed: up to three sections (positive; negative; zero), each present when not empty.
struct NumberFormat {
    // Counts the sections written, even beyond the three that are kept. An empty section counts
    // but is not present, which sends formatNumber back to the positive one.
    int count = 0;
    NumberSection sections[3];
    bool present[3] = {false, false, false};
};

// Formats come from layouts, a few per report, and each prints on every row: parsed once.
const NumberFormat &parsedFormat(const QString &format)
{
    // The returned reference holds only until the next call, which may clear or rehash the table;
    // formatNumber finishes with one format before it asks for another.
    static QHash<QString, NumberFormat> parsed;
    auto it = parsed.constFind(format);
    if (it != parsed.constEnd())
        return *it;
    // Bounds the table should a program build its formats at run time: at 256 entries it starts
    // over, at the cost of parsing again.
    if (parsed.size() >= 256)
        parsed.clear();
    const QStringList sections = splitSections(format);
    NumberFormat f;
    f.count = int(sections.size());
    for (int i = 0; i < 3 && i < sections.size(); ++i) {
        f.present[i] = !sections.at(i).isEmpty();
        if (i == 0 || f.present[i])
            f.sections[i] = parseSection(sections.at(i));
    }
    return *parsed.insert(format, f);
}

// Takes the value without its sign; the minus comes from formatNumber or from the negative
// section's own prefix.
QString formatSection(double magnitude, const NumberSection &section)
{
    if (section.minInt == 0 && section.maxDec == 0 && section.prefix.isEmpty() && section.suffix.isEmpty()
        && magnitude == 0)
        return {};
    const QLocale &locale = numberLocale(section.grouping);
    // Half away from zero, as the designer rounds.
    const double scale = std::pow(10.0, section.maxDec);
    // The tiny addend makes up for binary fractions: 1.005 * 100 comes out just under 100.5 and
    // would round down, but with it the floor is 101 and the result 1.01.
    const double rounded = std::floor(magnitude * scale + 0.5 + 1e-9) / scale;
    QString digits = locale.toString(rounded, 'f', section.maxDec);
    // The number was printed with the most decimals; zeros beyond the required ones go, and the
    // point too when nothing follows it. With "0.0#", 2.5 goes from "2,50" to "2,5"; with "0.##",
    // 3 goes from "3,00" to "3".
    if (section.maxDec > section.minDec) {
        const QChar point = decimalPoint();
        int cut = int(digits.size());
        const int pointAt = digits.indexOf(point);
        while (cut > pointAt + 1 + section.minDec && digits.at(cut - 1) == QLatin1Char('0'))
            --cut;
        if (cut == pointAt + 1)
            cut = pointAt;
        digits.truncate(cut);
    }
    // No integer digit is required, so a leading zero goes: 0.5 under "#.00" prints ",50".
    if (section.minInt == 0) {
        if (digits == QLatin1String("0"))
            digits.clear();
        else if (digits.startsWith(QLatin1Char('0')) && digits.size() > 1 && !digits.at(1).isDigit())
            digits.remove(0, 1);
    } else if (section.minInt > 1) {
        // Counts the digits before the decimal point, passing over group separators, and fills up
        // with zeros: 7 under "000" gives "007".
        const QChar point = decimalPoint();
        int intDigits = 0;
        for (const QChar c : digits) {
            if (c == point)
                break;
            if (c.isDigit())
                ++intDigits;
        }
        if (intDigits < section.minInt)
            digits.prepend(QString(section.minInt - intDigits, QLatin1Char('0')));
    }
    return section.prefix + digits + section.suffix;
}

} // namespace

QString formatNumber(double value, const QString &format)
{
    if (format.isEmpty()) {
        // Without a format, whole numbers below 1e15 print without exponent or decimals, and
        // others with up to 15 significant digits.
        const QLocale &locale = numberLocale(false);
        if (value == std::floor(value) && std::fabs(value) < 1e15)
            return locale.toString(qlonglong(value));
        return locale.toString(value, 'g', 15);
    }
    const NumberFormat &f = parsedFormat(format);
    const NumberSection &positive = f.sections[0];
    // A value that rounds to zero prints as zero, without a sign.
    const double scale = std::pow(10.0, positive.maxDec);
    // Rounds by the same rule as formatSection, with the positive section's decimals. Under "0.00"
    // the value -0.004 becomes 0 and prints "0,00", not "-0,00"; the zero section, if there is
    // one, is then chosen too.
    if (std::floor(std::fabs(value) * scale + 0.5 + 1e-9) == 0)
        value = 0;
    if (value == 0 && f.count >= 3 && f.present[2])
        return formatSection(0, f.sections[2]);
    // The negative section supplies its own sign: -5 under "0;(0)" prints "(5)". When that section
    // is absent or empty, the positive one is used with a minus in front.
    if (value < 0 && f.count >= 2 && f.present[1])
        return formatSection(-value, f.sections[1]);
    const QString text = formatSection(std::fabs(value), positive);
    return value < 0 ? QLatin1Char('-') + text : text;
}

bool isNumeric(const QVariant &value)
{
    // Goes by the stored type, not the content: a string holding "12" is not numeric, and neither
    // is a bool.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString formatValue(const QVariant &value, const QString &format, bool blankWhenZero)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        // Midnight is joined on because formatDateTime wants a date with a time; hour codes in the
        // format print 00.
        return formatDateTime(QDateTime(d, QTime(0, 0)), format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return formatDateTime(dt, format);
        // Without a format a midnight prints as the date alone.
        return formatDateTime(dt, dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                           : QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    case QMetaType::QTime:
        // The date is a mere carrier for the time, and the default format has no code that reads
        // it.
        return formatDateTime(QDateTime(QDate(1899, 12, 30), value.toTime()),
                              format.isEmpty() ? QStringLiteral("hh:nn:ss") : format);
    default:
        break;
    }
    if (isNumeric(value)) {
        const double v = value.toDouble();
        // Tests the unrounded value, so 0.004 is not blanked and prints "0,00" under "0.00".
        if (blankWhenZero && v == 0)
            return {};
        // Integers are printed from the integer, not from the double: 9007199254740993 keeps its
        // last digit.
        if (format.isEmpty() && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
            return QString::number(value.toLongLong());
        return formatNumber(v, format);
    }
    return value.toString();
}

} // namespace kolva::report
