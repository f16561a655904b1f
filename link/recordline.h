#pragma once
// The record line: the 32-character reply line that carries one stored reading.
//
//   positions  1-2   lot number, two hexadecimal digits
//              3-12  transponder code, hexadecimal digits
//             13-28  the reader clock text: year in the century, month, day, "0" and weekday,
//                    hour, minute, second, two further digits
//             29     type code, one hexadecimal digit
//             30-32  country code, three hexadecimal digits
//
// A line is taken as a record only when its first 32 characters have this layout: upper-case
// hexadecimal digits where the layout has them (the reader writes no others, and HexToInt
// would read anything else as 0, a wrong code or country), decimal digits in the whole clock
// text, and a date and time that exist. The weekday is not compared with the date: the
// operator sets the reader's weekday by hand, and a wrong one is the reader's setting, not a
// damaged line. A line that fails is damaged on its way and is never decoded.
//
// Plain functions without state; safe on any thread.

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <string>
#include <string_view>

namespace px708 {

inline constexpr std::size_t kRecordLineLength = 32;

// What makes a line no record line, the first fault in the order of the positions.
enum class RecordFault {
    none,        // the first 32 characters are a record
    tooShort,    // fewer than 32 characters
    lot,         // positions 1-2 are not upper-case hexadecimal
    code,        // positions 3-12 are not upper-case hexadecimal
    clockDigits, // positions 13-28 are not all decimal digits
    date,        // year, month and day make no date
    time,        // hour, minute and second make no time of day
    typeCode,    // position 29 is not upper-case hexadecimal
    countryCode, // positions 30-32 are not upper-case hexadecimal
};

// Checks the first 32 characters of line against the record layout.
RecordFault recordLineFault(std::string_view line);

// A reply line is a record line when its first 32 characters are a record.
inline bool isRecordLine(std::string_view line) {
    return recordLineFault(line) == RecordFault::none;
}

// The operator's words for a fault of line ("the date (day 15, month 00, year 2023) does not
// exist"); empty for RecordFault::none.
std::string recordFaultText(RecordFault fault, std::string_view line);

// The type name of a type code, with its leading and trailing blank (" ISO FDX-B Non "); the
// code 3 has no name and keeps the digit "3".
std::string typeName(std::string_view typeCode);

struct RecordLine {
    std::string lot;         // positions 1-2 as sent
    std::string code;        // positions 3-12 as sent
    std::string clock;       // positions 13-28
    std::string typeCode;    // position 29 as sent
    std::string typeName;    // " Zelmar ", "3", " Unknown " ...
    std::string country;     // decimal country code without leading zeros; "0" for none
    std::string transponder; // the transponder number shown and stored
    QDate date;              // the day of the reading in the century 20xx
    QTime time;              // hour, minute and second of the reading
};

// Decodes the first 32 characters of a record line. The caller has checked isRecordLine; the
// date and time of a line that fails the check may be invalid.
RecordLine decodeRecordLine(std::string_view line);

// The date of the reading as text: day, separator, month, separator, "20" and the year; with
// dateOrder 1 the month comes first. Any separator character, in or outside Latin-1.
QString recordDate(const RecordLine& r, int dateOrder, QStringView separator);

// "HH:MM:SS" of the reading.
std::string recordTime(const RecordLine& r);

// The weekday number of the reading (1 Monday ... 7 Sunday; anything else when garbled).
int recordWeekday(const RecordLine& r);

// The first line of an empty dump view.
inline constexpr std::string_view kDumpHeader = "Lot.Transponder..Type....Date.......Day..Time ";

// The dump view's line of a record: the lot, one blank, the country code text (left out when
// it is "0"), the transponder number, the type name, one blank, the date, three blanks, the
// day name under the header's "Day" (the weekday digits as sent when they name no day), three
// blanks, and the time with the two further digits ("14:30:05:00").
QString dumpLine(const RecordLine& r, int dateOrder, QStringView separator);

} // namespace px708
