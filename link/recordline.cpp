/*
 * Checks and takes apart the fixed 32-character record line. recordLineFault tests the fields in
 * position order and names the first bad one, and recordFaultText turns that fault into the
 * operator's words. decodeRecordLine splits a checked line into a RecordLine. The remaining
 * functions format a decoded RecordLine, reading its clock field at the offsets kYear to kFurther,
 * and dumpLine joins their results into one dump-view line. No function keeps state between calls.
 */
#include "link/recordline.h"

#include "link/clocktext.h"
#include "link/readerlink.h"

#include <algorithm>

namespace px708 {

namespace {

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allUpperHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), isUpperHexDigit);
}

// The number of two characters of text from pos; -1 when they are not two decimal digits.
int twoDigits(std::string_view text, std::size_t pos) {
    // The bound test comes first so that text[pos] and text[pos + 1] are never read past the end;
    // for example "07" at pos yields 7 and "7A" yields -1.
    if (pos + 2 > text.size() || !isDecimalDigit(text[pos]) || !isDecimalDigit(text[pos + 1]))
        return -1;
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

// Positions of the clock text (from 0) within itself.
constexpr std::size_t kYear = 0, kMonth = 2, kDay = 4, kWeekday = 6, kHour = 8, kMinute = 10,
                      kSecond = 12, kFurther = 14;

QDate clockDate(std::string_view clock) {
    // Only the year is tested for -1. A month or day of -1 is passed on and makes the QDate
    // invalid by itself, so any non-digit pair gives an invalid date; "230315" gives 15 March
    // 2023.
    const int year = twoDigits(clock, kYear), month = twoDigits(clock, kMonth),
              day = twoDigits(clock, kDay);
    return year < 0 ? QDate() : QDate(2000 + year, month, day);
}

QTime clockTime(std::string_view clock) {
    return QTime(twoDigits(clock, kHour), twoDigits(clock, kMinute), twoDigits(clock, kSecond));
}

QString latin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

RecordFault recordLineFault(std::string_view line) {
    if (line.size() < kRecordLineLength)
        return RecordFault::tooShort;
    // Taken only after the length test: with 32 or more characters, all 16 clock positions 12 to
    // 27 are present.
    const std::string_view clock = line.substr(12, 16);
    // The fields are tested in the order of their positions, so a line with both a bad lot and a
    // bad code reports lot.
    if (!allUpperHex(line.substr(0, 2)))
        return RecordFault::lot;
    if (!allUpperHex(line.substr(2, 10)))
        return RecordFault::code;
    if (!std::all_of(clock.begin(), clock.end(), isDecimalDigit))
        return RecordFault::clockDigits;
    // Reached only with all-digit clock text, and every year from 2000 to 2099 exists, so a
    // failure here is a month or day that does not exist, such as month 13 or 30 February.
    if (!clockDate(clock).isValid())
        return RecordFault::date;
    if (!clockTime(clock).isValid())
        return RecordFault::time;
    if (!isUpperHexDigit(line[28]))
        return RecordFault::typeCode;
    if (!allUpperHex(line.substr(29, 3)))
        return RecordFault::countryCode;
    return RecordFault::none;
}

std::string recordFaultText(RecordFault fault, std::string_view line) {
    // The start is clamped to the line length because substr throws when its start lies past the
    // end; a line under 12 characters gives an empty clock.
    const std::string clock(line.substr(std::min<std::size_t>(line.size(), 12), 16));
    const auto at = [&](std::size_t pos) {
        return pos < clock.size() ? clock.substr(pos, 2) : std::string();
    };
    switch (fault) {
    case RecordFault::none:
        return {};
    case RecordFault::tooShort:
        return "the line has " + std::to_string(line.size()) +
               (line.size() == 1 ? " character" : " characters") + ", a record has " +
               std::to_string(kRecordLineLength);
    case RecordFault::lot:
        return "the lot number is not hexadecimal";
    case RecordFault::code:
        return "the transponder code is not hexadecimal";
    case RecordFault::clockDigits:
        return "the date and time are not all digits";
    case RecordFault::date:
        // The pairs are shown as sent, so a clock starting "231315" reads "day 15, month 13, year
        // 2023".
        return "the date (day " + at(kDay) + ", month " + at(kMonth) + ", year 20" + at(kYear) +
               ") does not exist";
    case RecordFault::time:
        return "the time " + at(kHour) + ":" + at(kMinute) + ":" + at(kSecond) + " does not exist";
    case RecordFault::typeCode:
        return "the type code is not hexadecimal";
    case RecordFault::countryCode:
        return "the country code is not hexadecimal";
    }
    return {};
}

std::string typeName(std::string_view typeCode) {
    switch (HexToInt(typeCode)) {
    case 0:
        return " Zelmar ";
    case 3:
        return "3";
    case 4:
        return " ISO FDX-B Non ";
    case 5:
        return " ISO FDX-B Anm ";
    case 8:
        return " FECAVA ";
    case 12:
        return " AVID ";
    default:
        return " Unknown ";
    }
}

RecordLine decodeRecordLine(std::string_view line) {
    // The caller's isRecordLine check guarantees all 32 positions; anything beyond them is dropped
    // here.
    line = line.substr(0, kRecordLineLength);
    RecordLine r;
    r.lot = std::string(line.substr(0, 2));
    r.code = std::string(line.substr(2, 10));
    r.clock = std::string(line.substr(12, 16));
    r.typeCode = std::string(line.substr(28, 1));
    r.typeName = typeName(r.typeCode);
    // The country is kept as decimal text, so a country field that HexToInt gives 0 becomes "0",
    // the marker for no country used below and in dumpLine.
    r.country = std::to_string(HexToInt(line.substr(29, 3)));
    r.date = clockDate(r.clock);
    r.time = clockTime(r.clock);

    std::string number = r.code;
    // AVID codes have nine digits: the reader pads them in front.
    if (r.typeName == " AVID " && !number.empty())
        number.erase(0, 1);
    // With a country code the number is shown in decimal and zero-padded to at least 12 digits, so
    // a code whose value is 1000 becomes "000000001000"; without one, the hexadecimal characters
    // stay as sent.
    if (r.country != "0") {
        number = std::to_string(static_cast<std::uint64_t>(HexToInt(number)));
        if (number.size() < 12)
            number.insert(0, 12 - number.size(), '0');
    }
    r.transponder = std::move(number);
    return r;
}

// Reads the digits straight from the clock text rather than from r.date, so leading zeros stay as
// sent; clock "230315..." with separator "/" gives "15/03/2023", or "03/15/2023" when dateOrder is
// 1.
QString recordDate(const RecordLine& r, int dateOrder, QStringView separator) {
    const std::string_view clock = r.clock;
    const QString year = QStringLiteral("20") + latin1(clock.substr(kYear, 2));
    const QString month = latin1(clock.substr(kMonth, 2));
    const QString day = latin1(clock.substr(kDay, 2));
    const QString sep = separator.toString();
    return dateOrder == 1 ? month + sep + day + sep + year : day + sep + month + sep + year;
}

std::string recordTime(const RecordLine& r) {
    const std::string_view clock = r.clock;
    return std::string(clock.substr(kHour, 2)) + ":" + std::string(clock.substr(kMinute, 2)) + ":" +
           std::string(clock.substr(kSecond, 2));
}

int recordWeekday(const RecordLine& r) {
    const int day = twoDigits(r.clock, kWeekday);
    return day < 0 ? 0 : day;
}

QString dumpLine(const RecordLine& r, int dateOrder, QStringView separator) {
    const std::string_view clock = r.clock;
    std::string_view day = dayName(recordWeekday(r));
    if (day.empty())
        day = clock.substr(kWeekday, 2);
    std::string front = r.lot;
    front += ' ';
    // The country text "0" means no country and is left out, so the lot and the transponder are
    // separated by the single blank alone.
    if (r.country != "0")
        front += r.country;
    front += r.transponder;
    front += r.typeName;
    front += ' ';
    return latin1(front) + recordDate(r, dateOrder, separator) + QStringLiteral("   ") +
           latin1(day) + QStringLiteral("   ") + latin1(recordTime(r)) + QLatin1Char(':') +
           latin1(clock.substr(kFurther, 2));
}

} // namespace px708
