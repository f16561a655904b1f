/*
 * Builds the 32-character upload record and its "S" command. tableUploadRecord checks a
 * readings-table row's lot, country code, tag, date and time with the local parsers, then hands
 * the parts to uploadRecord. keylotUploadRecord reverses the code pairs of a keylot line and uses
 * the PC's clock. Unreadable numbers, dates and times leave as ConvertError, and fields that do
 * not fit leave as UploadFieldError.
 */
#include "transfer/uploadrecord.h"

#include "store/datesettings.h"
#include "store/storeerror.h"
#include "transfer/textlines.h"

#include <optional>
#include <utility>

namespace px708 {

namespace {

// The largest number ten hexadecimal digits hold.
constexpr qint64 kLargestCode = 0xFFFFFFFFFFLL;
// Four hexadecimal digits, the width of the country part.
constexpr qint64 kLargestCountry = 0xFFFF;

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

ConvertError notAnInteger(const QString& text) {
    return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// A whole number from 0 to largest, blanks around it allowed; the empty text is empty.
std::optional<qint64> wholeNumber(const QString& text, qint64 largest) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // " 12 " gives 12. "-1", "1e3" or a value above largest throws, and the message quotes the
    // untrimmed text.
    if (!ok || n < 0 || n > largest)
        throw notAnInteger(text);
    return n;
}

QDate rowDate(const QVariant& stored, const QDateTime& now) {
    const QString s = textOf(stored);
    // A blank stored date takes the date of now.
    if (s.trimmed().isEmpty())
        return now.date();
    // Stored as "yyyy-MM-dd"; a file another program wrote may hold the short date pattern.
    if (const QDate iso = QDate::fromString(s, Qt::ISODate); iso.isValid())
        return iso;
    if (const auto d = DateSettings::parseDate(s))
        return *d;
    throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
}

QTime rowTime(const QVariant& stored, const QDateTime& now) {
    const QString s = textOf(stored);
    if (s.trimmed().isEmpty())
        return now.time();
    if (const QTime iso = QTime::fromString(s, Qt::ISODate); iso.isValid())
        return iso;
    if (const auto t = DateSettings::parseTime(s))
        return *t;
    throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
}

// Upper-case hexadecimal digits of exactly the given count, lower-case ones raised.
std::optional<QString> hexDigits(QStringView text, qsizetype count) {
    if (text.size() != count)
        return std::nullopt;
    QString digits = text.toString().toUpper();
    for (const QChar c : std::as_const(digits))
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    return digits;
}

} // namespace

QString uploadRecord(QStringView lot, QStringView code, QDate date, QTime time, unsigned country) {
    QString r;
    // The parts add up to 32: lot 2, code 10, four two-digit date parts 8, hour and minute 4,
    // "0000" 4, country 4. A lot or code longer than expected pushes the tail past 32, where
    // truncate cuts it off.
    r.reserve(kUploadRecordLength + lot.size());
    r += lot;
    r += code;
    r += twoDigits(date.year() % 100);
    r += twoDigits(date.month());
    r += twoDigits(date.day());
    r += twoDigits(date.dayOfWeek());
    r += twoDigits(time.hour());
    r += twoDigits(time.minute());
    r += QStringLiteral("0000");
    // Country 528 gives "0210": four zero-padded, upper-case hexadecimal digits.
    r += QStringLiteral("%1").arg(country, 4, 16, QLatin1Char('0')).toUpper();
    r.truncate(kUploadRecordLength);
    return r;
}

std::optional<QString> recordLot(QStringView text) {
    // A single character is padded on the left, so "a" becomes "0A". Any other length goes to
    // hexDigits and fails unless it is two.
    if (text.size() == 1) {
        QString padded(2, u'0');
        padded[1] = text.front();
        return hexDigits(padded, 2);
    }
    return hexDigits(text, 2);
}

std::optional<QString> recordCode(QStringView text) {
    return hexDigits(text, kUploadCodeLength);
}

std::string uploadCommand(const QString& record) {
    return "S" + record.toLatin1().toStdString();
}

QString tableUploadRecord(const UploadRow& row, QStringView lotForAll, const QDateTime& now) {
    QString lotText = lotForAll.toString();
    if (lotText.isEmpty())
        lotText = textOf(row.lot);
    if (lotText.isEmpty())
        lotText = QStringLiteral("01");
    const std::optional<QString> lot = recordLot(lotText);
    if (!lot)
        throw UploadFieldError(
            QStringLiteral("its lot '%1' is not two hexadecimal digits (01 to FE)")
                .arg(printableText(lotText)));

    const QString cCode = textOf(row.cCode);
    // Readings captured on-line have no country code; they are sent as codes without one.
    const qint64 country = wholeNumber(cCode, kLargestCountry).value_or(0);

    const QString tag = textOf(row.tag);
    QString code;
    if (country > 0) {
        // The tag is the decimal national number the download made of the hexadecimal code.
        const auto number = wholeNumber(tag, kLargestCode);
        // An empty tag with a country code also fails as not an integer.
        if (!number)
            throw notAnInteger(tag);
        // Tag "123" with a country is 7Bh, sent as "000000007B".
        code = QString::number(*number, 16).toUpper().rightJustified(kUploadCodeLength, u'0');
    } else {
        const std::optional<QString> stored =
            recordCode(tag.left(kUploadCodeLength).rightJustified(kUploadCodeLength, u'0'));
        if (!stored)
            throw UploadFieldError(
                QStringLiteral("its tag '%1' is not a code of ten hexadecimal digits")
                    .arg(printableText(tag)));
        code = *stored;
    }

    return uploadRecord(*lot, code, rowDate(row.date, now), rowTime(row.time, now),
                        static_cast<unsigned>(country));
}

QString keylotCode(QStringView line) {
    const QStringView c = line.left(kUploadCodeLength);
    QString code;
    code.reserve(kUploadCodeLength);
    // Pairs are taken from the end, so "0123456789" gives "8967452301".
    for (qsizetype pair = kUploadCodeLength - 2; pair >= 0; pair -= 2)
        code += c.mid(pair, 2);
    return code;
}

QString keylotUploadRecord(QStringView line, QStringView keylot, const QDateTime& now) {
    return uploadRecord(keylot, keylotCode(line), now.date(), now.time(), 0);
}

} // namespace px708
