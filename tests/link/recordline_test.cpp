/*
 * Tests the fixed 32-character record line of the reader by building lines from its layout and
 * checking the results of each function. decodeRecordLine turns a line into a RecordLine, and
 * recordDate, recordTime, recordWeekday and dumpLine format it. recordLineFault sorts each line as
 * a record or as one fault, isRecordLine and recordFaultText must agree with that fault, and
 * dumpLine is fed only decoded lines.
 */
#include "link/recordline.h"

#include <gtest/gtest.h>

namespace px708 {
namespace {

// One decoding row: the line and the type name, country and transponder text that decodeRecordLine
// must give for it.
struct RecordCase {
    const char* name;
    std::string line;
    std::string typeName;
    std::string country;
    std::string transponder;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordDecoding : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordDecoding, TypeCountryAndTransponderNumber) {
    const RecordCase& c = GetParam();
    const RecordLine r = decodeRecordLine(c.line);
    EXPECT_EQ(r.typeName, c.typeName);
    EXPECT_EQ(r.country, c.country);
    EXPECT_EQ(r.transponder, c.transponder);
}

// Lot 01, 15/04/2023 (a Saturday) 14:30:05, then the type code and the country code.
std::string record(const std::string& code, const std::string& type, const std::string& country) {
    // Lot (2), code (10), clock "230415" + weekday "06" + "143005" (14), further digits "00", type
    // (1) and country (3) make 32 characters.
    return "01" + code + "23041506143005" + "00" + type + country;
}

// Worked example: code "0123456789" read as hex is 4886718345, padded to 12 as "004886718345", and
// country "3E7" is 999. For AVID the first character goes before the hex reading: "000000010" is
// 16. Non-hex characters count as 0: "01234567ZZ" gives 4886718345 - 137 = 4886718208 and "0G1"
// gives 1. Type names keep their surrounding blanks, type 3 is shown as its digit, and lower-case
// "c" reads as type 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordDecoding,
    ::testing::Values(
        RecordCase{"fdxb_with_country_turns_decimal_and_pads_to_12",
                   record("0123456789", "4", "3E7"), " ISO FDX-B Non ", "999", "004886718345"},
        RecordCase{"zelmar_without_country_keeps_the_hex_text", record("0006A1B2C3", "0", "000"),
                   " Zelmar ", "0", "0006A1B2C3"},
        RecordCase{"avid_without_country_drops_the_first_character",
                   record("0123456789", "C", "000"), " AVID ", "0", "123456789"},
        RecordCase{"avid_with_country_drops_then_turns_decimal", record("0000000010", "C", "001"),
                   " AVID ", "1", "000000000016"},
        RecordCase{"type_3_has_no_name", record("0123456789", "3", "000"), "3", "0", "0123456789"},
        RecordCase{"animal_fdxb", record("0123456789", "5", "3E7"), " ISO FDX-B Anm ", "999",
                   "004886718345"},
        RecordCase{"fecava", record("0123456789", "8", "000"), " FECAVA ", "0", "0123456789"},
        RecordCase{"unknown_codes", record("0123456789", "9", "000"), " Unknown ", "0",
                   "0123456789"},
        RecordCase{"lower_case_type_counts_as_0", record("0123456789", "c", "000"), " Zelmar ", "0",
                   "0123456789"},
        RecordCase{"garbled_hex_counts_as_0", record("01234567ZZ", "4", "0G1"), " ISO FDX-B Non ",
                   "1", "004886718208"},
        RecordCase{"longer_line_uses_its_first_32", record("0123456789", "4", "3E7") + "NOK",
                   " ISO FDX-B Non ", "999", "004886718345"}),
    [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

// Order 0 puts the day first and order 1 the month first. An empty separator joins the parts with
// nothing between them.
TEST(RecordDate, BothOrdersWithTheSeparator) {
    const RecordLine r = decodeRecordLine(record("0123456789", "4", "3E7"));
    EXPECT_EQ(recordDate(r, 0, u"/").toStdString(), "15/04/2023");
    EXPECT_EQ(recordDate(r, 1, u"-").toStdString(), "04-15-2023");
    EXPECT_EQ(recordDate(r, 0, u"").toStdString(), "15042023");
    // Separators outside ASCII, in Latin-1 and beyond it, stay the character they are.
    EXPECT_EQ(recordDate(r, 0, u"\u00B7"), QStringLiteral(u"15\u00B704\u00B72023"));
    // U+2027 lies beyond Latin-1, so a conversion through 8-bit text would fail this check.
    EXPECT_EQ(recordDate(r, 1, u"\u2027"), QStringLiteral(u"04\u202715\u20272023"));
    EXPECT_EQ(r.date, QDate(2023, 4, 15));
    EXPECT_EQ(r.time, QTime(14, 30, 5));
    EXPECT_EQ(recordTime(r), "14:30:05");
    // The weekday comes from the line's weekday digits "06", not from the date; the dump row with
    // "09" below shows the digits pass through unchecked.
    EXPECT_EQ(recordWeekday(r), 6);
    EXPECT_EQ(r.lot, "01");
}

} // namespace
} // namespace px708

namespace px708 {
namespace {

// One dump row: the line, the date order and separator passed to recordDate, and the exact text
// dumpLine gives.
struct DumpCase {
    const char* name;
    std::string line;
    int dateOrder;
    std::string separator;
    std::string shown;
};

class DumpLine : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpLine, ShowsTheRecordWithItsDay) {
    const DumpCase& c = GetParam();
    EXPECT_EQ(dumpLine(decodeRecordLine(c.line), c.dateOrder, QString::fromStdString(c.separator))
                  .toStdString(),
              c.shown);
}

// Unlike record(), the caller gives all 16 clock characters, so the weekday and the further digits
// can vary.
std::string dated(const std::string& clock, const std::string& type, const std::string& country) {
    return "01"
           "0123456789" +
           clock + type + country;
}

// Row layout: lot, blank, country digits then number ("999" + "004886718345"), the type name with
// its blanks, the date, three blanks, the day name, three blanks, then time and further digits.
// For "2401070716472117" with order 1 this is "01-07-2024", Sunday (07) and "16:47:21:17". A type
// 3 line has no name, so its digit joins the number.
INSTANTIATE_TEST_SUITE_P(
    Lines, DumpLine,
    ::testing::Values(
        DumpCase{"country_code_before_the_number", dated("2304150614300500", "4", "3E7"), 0, "/",
                 "01 999004886718345 ISO FDX-B Non  15/04/2023   Saturday   14:30:05:00"},
        DumpCase{"no_country_code_keeps_the_hex_text", dated("2304150614300500", "0", "000"), 0,
                 "/", "01 0123456789 Zelmar  15/04/2023   Saturday   14:30:05:00"},
        DumpCase{"avid_drops_its_first_character", dated("2304150614300500", "C", "000"), 0, "/",
                 "01 123456789 AVID  15/04/2023   Saturday   14:30:05:00"},
        DumpCase{"type_3_shows_its_digit", dated("2304150614300500", "3", "000"), 0, "/",
                 "01 01234567893 15/04/2023   Saturday   14:30:05:00"},
        DumpCase{"month_first_with_hyphen_and_the_further_digits",
                 dated("2401070716472117", "8", "000"), 1, "-",
                 "01 0123456789 FECAVA  01-07-2024   Sunday   16:47:21:17"},
        DumpCase{"garbled_weekday_shows_its_digits", dated("2304150914300500", "0", "000"), 0, "/",
                 "01 0123456789 Zelmar  15/04/2023   09   14:30:05:00"},
        DumpCase{"middle_dot_separator", dated("2304150614300500", "0", "000"), 0, "\u00B7",
                 "01 0123456789 Zelmar  15\u00B704\u00B72023   Saturday   14:30:05:00"},
        DumpCase{"separator_outside_latin1", dated("2304150614300500", "0", "000"), 1, "\u2027",
                 "01 0123456789 Zelmar  04\u202715\u20272023   Saturday   14:30:05:00"}),
    [](const ::testing::TestParamInfo<DumpCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace px708

namespace px708 {
namespace {

// Which lines are records: a good record of each kind, then one row for each way a line is
// damaged on its way (a lost, a changed or an added character).
struct CheckCase {
    // The row's name, also used as the gtest test name.
    const char* name;
    std::string line;
    // The single fault that recordLineFault must report for the line.
    RecordFault fault;
    std::string told; // what the operator reads, for the faults that name values
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordCheck : public ::testing::TestWithParam<CheckCase> {};

// isRecordLine must accept a line exactly when no fault is found.
TEST_P(RecordCheck, TakesOnlyLinesWithTheRecordLayout) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(recordLineFault(c.line), c.fault);
    EXPECT_EQ(isRecordLine(c.line), c.fault == RecordFault::none);
    // Only rows with a told text check the wording; the others check only that some text exists.
    if (!c.told.empty()) {
        EXPECT_EQ(recordFaultText(c.fault, c.line), c.told);
    }
    // Every fault has a text and a good line has none.
    EXPECT_EQ(recordFaultText(c.fault, c.line).empty(), c.fault == RecordFault::none);
}

// Lot 01, code 0123456789, the clock text, type 4, country 3E7.
std::string clocked(const std::string& clock) {
    // Lot 01 (2) and code (10), then 16 clock characters, type "4" and country "3E7", so a
    // 16-character clock gives 32.
    return "01"
           "0123456789" +
           clock + "4" + "3E7";
}
// The good line that with() damages: positions 0-1 lot, 2-11 code, 12-27 clock, 28 type, 29-31
// country.
const std::string kGood = clocked("2304150614300500");

// Replaces one character of kGood; pos must be below 32.
std::string with(std::size_t pos, char c) {
    std::string line = kGood;
    line[pos] = c;
    return line;
}

// A line is checked only in its first 32 characters, and the check is stricter than decoding:
// lower-case hex is refused, while decoding reads it as 0. The weekday digits need not match the
// date and may go beyond Sunday. When position 5 is dropped and a "0" is added, the line keeps 32
// characters and still has hex lot and code and clock digits. Its clock then reads year 30, month
// 41, so the date fails. A line of one character is told in the singular.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordCheck,
    ::testing::Values(
        CheckCase{"good_record", kGood, RecordFault::none, ""},
        CheckCase{"every_hex_digit_and_type",
                  "FE"
                  "ABCDEF0189"
                  "2312310723595999"
                  "F"
                  "FFF",
                  RecordFault::none, ""},
        CheckCase{"leap_day", clocked("2402290414300500"), RecordFault::none, ""},
        CheckCase{"weekday_need_not_match_the_date", clocked("2304150114300500"), RecordFault::none,
                  ""},
        CheckCase{"weekday_beyond_sunday_is_the_readers_setting", clocked("2304150914300500"),
                  RecordFault::none, ""},
        CheckCase{"further_digits_any_value", clocked("2304150614300599"), RecordFault::none, ""},
        CheckCase{"longer_line_whose_first_32_are_a_record", kGood + "NOK", RecordFault::none, ""},
        CheckCase{"last_character_lost", kGood.substr(0, 31), RecordFault::tooShort,
                  "the line has 31 characters, a record has 32"},
        CheckCase{"empty_line", "", RecordFault::tooShort,
                  "the line has 0 characters, a record has 32"},
        CheckCase{"lone_noise_byte", "\x7F", RecordFault::tooShort,
                  "the line has 1 character, a record has 32"},
        CheckCase{"character_lost_in_the_middle_shifts_the_rest",
                  kGood.substr(0, 5) + kGood.substr(6) + "0", RecordFault::date, ""},
        CheckCase{"lot_not_hex", with(1, 'G'), RecordFault::lot, ""},
        CheckCase{"lot_lower_case", with(0, 'f'), RecordFault::lot, ""},
        CheckCase{"code_not_hex", with(7, 'Z'), RecordFault::code,
                  "the transponder code is not hexadecimal"},
        CheckCase{"code_lower_case_would_read_as_0", with(11, 'a'), RecordFault::code, ""},
        CheckCase{"code_blank", with(2, ' '), RecordFault::code, ""},
        CheckCase{"clock_letter", with(14, 'A'), RecordFault::clockDigits, ""},
        CheckCase{"weekday_not_a_digit", with(19, 'x'), RecordFault::clockDigits, ""},
        CheckCase{"further_digit_not_a_digit", with(27, '-'), RecordFault::clockDigits, ""},
        CheckCase{"month_00", clocked("2300150614300500"), RecordFault::date,
                  "the date (day 15, month 00, year 2023) does not exist"},
        CheckCase{"month_13", clocked("2313150614300500"), RecordFault::date, ""},
        CheckCase{"day_00", clocked("2304000614300500"), RecordFault::date, ""},
        CheckCase{"april_31", clocked("2304310614300500"), RecordFault::date, ""},
        CheckCase{"february_29_of_a_common_year", clocked("2302290614300500"), RecordFault::date,
                  ""},
        CheckCase{"hour_24", clocked("2304150624000000"), RecordFault::time,
                  "the time 24:00:00 does not exist"},
        CheckCase{"minute_60", clocked("2304150614600500"), RecordFault::time, ""},
        CheckCase{"second_60", clocked("2304150614306000"), RecordFault::time, ""},
        CheckCase{"type_not_hex", with(28, 'G'), RecordFault::typeCode, ""},
        CheckCase{"type_lower_case", with(28, 'c'), RecordFault::typeCode, ""},
        CheckCase{"country_not_hex", with(31, '\xFF'), RecordFault::countryCode,
                  "the country code is not hexadecimal"},
        CheckCase{"country_lower_case", with(30, 'e'), RecordFault::countryCode, ""}),
    [](const ::testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace px708
