/*
 * Tests the CSV import from three sides: `importCsvContent` splitting a file into eleven-value
 * rows for a sink, `CsvRecordReader` cutting the bytes into records with their line numbers and
 * character sets, and the formula escape that the export adds and the import takes off. The
 * parameterised cases each give the lines after a header, and the expected rows as a `Collect`
 * sink gathers them in order. Further tests check how a sink's `ConvertError` ends the import as a
 * `CsvLineError` naming the file line, and how progress reports grow to the whole file.
 */
#include "transfer/csvimport.h"

#include "store/schemas.h"
#include "store/storeerror.h"
#include "transfer/formulaescape.h"

#include <gtest/gtest.h>

#include <vector>

namespace px708 {
namespace {

using Values = std::vector<QString>; // C_Code ... Comment

// Copies the import's values into a plain vector, so `EXPECT_EQ` can compare them with `Values`
// and print them on failure.
Values toVector(const CsvLineValues& v) {
    return Values(v.begin(), v.end());
}

// The test literals are UTF-8 source text, so they are decoded as UTF-8 rather than as Latin-1.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The rows a file's content gives, header skipped.
std::vector<Values> importedRows(const QByteArray& content, char separator) {
    // Keeps every row that `append` receives, in the order the import hands them over, so a test
    // sees both the values and the count.
    struct Collect : CsvImportSink {
        void append(const CsvLineValues& v) override { rows.push_back(toVector(v)); }
        std::vector<Values> rows;
    } sink;
    // The count that `importCsvContent` returns is not needed here; the collected rows are
    // compared instead.
    importCsvContent(content, QLatin1Char(separator), sink);
    return sink.rows;
}

// `name` becomes the test's name through the generator lambda of each suite, so it must stay a
// valid identifier and be unique within its suite.
struct FileCase {
    const char* name;
    QByteArray body; // after the header line
    char separator;
    std::vector<Values> rows;
};

class ImportRecords : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImportRecords, SplitAdjustOrSkip) {
    const FileCase& c = GetParam();
    EXPECT_EQ(importedRows("header\r\n" + c.body, c.separator), c.rows);
}

// An empty row but for the values given.
Values row(std::initializer_list<std::pair<int, const char*>> given) {
    // Eleven null values, one for each readings column. The given pairs index it with the readings
    // field constants, and a column not given stays empty.
    Values v(11);
    for (const auto& [field, text] : given)
        v[static_cast<std::size_t>(field)] = q(text);
    return v;
}

using namespace readings;

// Column handling as the expected rows state it: a short tag is padded with zeros to ten digits
// ("123" becomes "0000000123"), one digit fewer for an "AVID" type, and a one-digit Lot gets a
// leading zero ("3" becomes "03"). A line without a second value gives no row. When there are
// fewer values than columns, the last value becomes the Comment. Whatever follows the tenth
// separator is the Comment, kept with its separators and blanks, unless it is a single unquoted
// character.
INSTANTIATE_TEST_SUITE_P(
    Columns, ImportRecords,
    ::testing::Values(
        FileCase{"all_eleven_columns",
                 "985;12345678901;ISO FDX-B Non;3;False;a;b;c;15/04/2023;14:30:05;note one",
                 ';',
                 {Values{q("985"), q("12345678901"), q("ISO FDX-B Non"), q("03"), q("False"),
                         q("a"), q("b"), q("c"), q("15/04/2023"), q("14:30:05"), q("note one")}}},
        FileCase{"short_tag_padded_to_ten",
                 "985;123;ISO;01;;;;;;;",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000123"}, {Type, "ISO"}, {Lot, "01"}})}},
        FileCase{"avid_tag_loses_a_padding_zero",
                 "985,123,AVID,01,,,,,,,",
                 ',',
                 {row({{C_Code, "985"}, {tag, "000000123"}, {Type, "AVID"}, {Lot, "01"}})}},
        FileCase{"avid_as_the_download_stores_it_keeps_nine_digits",
                 "\"0\";\"123456789\";\"AVID \";\"07\";\r\n"
                 "\"0\";\"0123456789\";\" AVID \";\"07\";",
                 ';',
                 {row({{C_Code, "0"}, {tag, "123456789"}, {Type, "AVID "}, {Lot, "07"}}),
                  row({{C_Code, "0"}, {tag, "123456789"}, {Type, " AVID "}, {Lot, "07"}})}},
        FileCase{"avid_code_with_its_country_is_kept_whole",
                 "1;000000000016;AVID ;07;\r\n"
                 "1;1123456789;AVID;07;",
                 ';',
                 {row({{C_Code, "1"}, {tag, "000000000016"}, {Type, "AVID "}, {Lot, "07"}}),
                  row({{C_Code, "1"}, {tag, "1123456789"}, {Type, "AVID"}, {Lot, "07"}})}},
        FileCase{"repeated_header_skipped",
                 "C_Code;Tag ID;Type;Lot;Flagged;Alpha;Bravo;Charly;Date_;Time_;Comment",
                 ';',
                 {}},
        FileCase{"lower_case_flagged_is_a_value",
                 "1;2;3;4;flagged;",
                 ';',
                 {row({{C_Code, "1"},
                       {tag, "0000000002"},
                       {Type, "3"},
                       {Lot, "04"},
                       {Flagged, "flagged"}})}},
        FileCase{"no_separator_skipped_however_long", QByteArray(300, '7'), ';', {}},
        FileCase{"one_separator_leaves_tag_missing", "985;123456789012", ';', {}},
        FileCase{"fewer_columns_make_the_last_value_the_comment",
                 "985;123;ISO",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000123"}, {Comment, "ISO"}})}},
        FileCase{"one_character_remainder_is_no_comment",
                 "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\tX",
                 '\t',
                 {Values{q("1"),
                         q("0000000002"),
                         q("3"),
                         q("04"),
                         q("5"),
                         q("6"),
                         q("7"),
                         q("8"),
                         q("9"),
                         q("10"),
                         {}}}},
        FileCase{"one_character_comment_in_quotes_is_kept",
                 "1;2;;;;;;;;;\"X\"",
                 ';',
                 {row({{C_Code, "1"}, {tag, "0000000002"}, {Comment, "X"}})}},
        FileCase{"comment_keeps_its_separators_and_blanks",
                 " 1 ;2;3;4;5;6;7;8;9;10; a;b ; ",
                 ';',
                 {Values{q(" 1 "), q("0000000002"), q("3"), q("04"), q("5"), q("6"), q("7"), q("8"),
                         q("9"), q("10"), q(" a;b ; ")}}},
        FileCase{"comment_of_several_values_is_taken_as_written",
                 "1;2;;;;;;;;;\"a\";\"b;c\"",
                 ';',
                 {row({{C_Code, "1"}, {tag, "0000000002"}, {Comment, "\"a\";\"b;c\""}})}},
        FileCase{"empty_tag_column_counts_as_present",
                 "985;;;",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000000"}})}}),
    [](const auto& row) { return std::string(row.param.name); });

// Quote handling: a value that opens with a quote and closes before a separator may hold
// separators, doubled quotes and line breaks. A quote that nothing closes, or that stands inside a
// value, is kept as a plain character. The original program's inner quotes, which are not doubled,
// are still read back, and the formula escape is taken off only inside text columns; the tag "'-5"
// keeps it and is padded to "00000000-5".
INSTANTIATE_TEST_SUITE_P(
    Quotes, ImportRecords,
    ::testing::Values(
        FileCase{"separator_inside_quotes_stays_in_its_value",
                 "985;1;ISO;01;;\"Smith; John\";;;;;\"a;b\"",
                 ';',
                 {row({{C_Code, "985"},
                       {tag, "0000000001"},
                       {Type, "ISO"},
                       {Lot, "01"},
                       {Alpha, "Smith; John"},
                       {Comment, "a;b"}})}},
        FileCase{"doubled_quote_is_one_quote",
                 "985;1;;;;\"Owner said \"\"no\"\"\";;;;;\"\"\"\"",
                 ';',
                 {row({{C_Code, "985"},
                       {tag, "0000000001"},
                       {Alpha, "Owner said \"no\""},
                       {Comment, "\""}})}},
        FileCase{"line_breaks_inside_quotes_belong_to_the_value",
                 "985;1;;;;;;;;;\"first\r\nsecond\rthird\nfourth\"\r\n985;2;;;;;;;;;",
                 ';',
                 {row({{C_Code, "985"},
                       {tag, "0000000001"},
                       {Comment, "first\r\nsecond\rthird\nfourth"}}),
                  row({{C_Code, "985"}, {tag, "0000000002"}})}},
        FileCase{"empty_quoted_values",
                 "\"985\",\"1\",\"\",\"\",,,,,,,\"\"",
                 ',',
                 {row({{C_Code, "985"}, {tag, "0000000001"}})}},
        FileCase{"quoted_tab_with_the_tab_separator",
                 "985\t1\t\t\t\t\"a\tb\"\t\t\t\t\t",
                 '\t',
                 {row({{C_Code, "985"}, {tag, "0000000001"}, {Alpha, "a\tb"}})}},
        FileCase{"stray_quote_inside_a_value_is_a_character",
                 "985;1;;;;Rex \"the dog;;;;;note\r\n985;2;;;;;;;;;",
                 ';',
                 {row({{C_Code, "985"},
                       {tag, "0000000001"},
                       {Alpha, "Rex \"the dog"},
                       {Comment, "note"}}),
                  row({{C_Code, "985"}, {tag, "0000000002"}})}},
        FileCase{"quote_never_closed_ends_at_the_line_end",
                 "985;1;;;;;;;;;\"see vet\r\nvet;12;ISO;01;;;;;;;\r\n985;2;;;;;;;;;",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000001"}, {Comment, "\"see vet"}}),
                  row({{C_Code, "vet"}, {tag, "0000000012"}, {Type, "ISO"}, {Lot, "01"}}),
                  row({{C_Code, "985"}, {tag, "0000000002"}})}},
        FileCase{"quote_opening_a_value_that_never_closes_is_a_character",
                 "985;1;;;;\"Rex\" the dog;;;;;\r\n985;2;;;;;;;;;",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000001"}, {Alpha, "\"Rex\" the dog"}}),
                  row({{C_Code, "985"}, {tag, "0000000002"}})}},
        FileCase{"originals_form_inner_quotes_not_doubled",
                 "\"985\";\"1\";\"ISO\";\"1\";\"False\";\"say \"hi\"\";\"5\" long\";\"\";"
                 "\"15/04/2023\";\"14:30:05\";\"he said \"vet\"\"\r\n"
                 "\"985\";\"2\";\"ISO\";\"1\";\"False\";\"a\";\"b\";\"c\";\"15/04/2023\";"
                 "\"14:30:05\";\"x\"",
                 ';',
                 {Values{q("985"),
                         q("0000000001"),
                         q("ISO"),
                         q("01"),
                         q("False"),
                         q("say \"hi\""),
                         q("5\" long"),
                         {},
                         q("15/04/2023"),
                         q("14:30:05"),
                         q("he said \"vet\"")},
                  Values{q("985"), q("0000000002"), q("ISO"), q("01"), q("False"), q("a"), q("b"),
                         q("c"), q("15/04/2023"), q("14:30:05"), q("x")}}},
        FileCase{"this_programs_export_form",
                 "\"985\";\"012345678901\";\"AVID \";\"01\";\"False\";\"say \"\"hi\"\"\";"
                 "\"'=1+1\";;\"15/04/2023\";\"14:30:05\";\"a;b\r\nc\"\r\n"
                 "\"0\";\"123456789\";\"AVID \";\"07\";;;;;;;",
                 ';',
                 {Values{q("985"),
                         q("012345678901"),
                         q("AVID "),
                         q("01"),
                         q("False"),
                         q("say \"hi\""),
                         q("=1+1"),
                         {},
                         q("15/04/2023"),
                         q("14:30:05"),
                         q("a;b\r\nc")},
                  row({{C_Code, "0"}, {tag, "123456789"}, {Type, "AVID "}, {Lot, "07"}})}},
        FileCase{"formula_escape_taken_off",
                 "985;1;;;;\"'=1+1\";\"''=x\";\"'note\";;;\"'@SUM(A1)\"\r\n"
                 "-5;'-5;;;;+3;'x;;;;",
                 ';',
                 {row({{C_Code, "985"},
                       {tag, "0000000001"},
                       {Alpha, "=1+1"},
                       {Bravo, "'=x"},
                       {Charly, "'note"},
                       {Comment, "@SUM(A1)"}}),
                  row({{C_Code, "-5"}, {tag, "00000000-5"}, {Alpha, "+3"}, {Bravo, "'x"}})}}),
    [](const auto& row) { return std::string(row.param.name); });

// The literal is split after "\xAC" and "\xE9 \x80" because a C++ hex escape would otherwise
// swallow the following hex digit "5". The second line's bytes are not valid UTF-8, and the
// expected text reads them as Windows-1252, line by line, even within one quoted value.
INSTANTIATE_TEST_SUITE_P(
    CharacterSets, ImportRecords,
    ::testing::Values(
        FileCase{"each_line_in_its_own_character_set",
                 "985;1;;;;caf\xC3\xA9 \xE2\x82\xAC"
                 "5;;;;;\r\n"
                 "985;2;;;;Jos\xE9 \x80"
                 "5;;;;;",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000001"}, {Alpha, "café €5"}}),
                  row({{C_Code, "985"}, {tag, "0000000002"}, {Alpha, "José €5"}})}},
        FileCase{"each_line_of_a_quoted_line_break_in_its_own_set",
                 "985;1;;;;;;;;;\"Jos\xE9\r\ncaf\xC3\xA9\"",
                 ';',
                 {row({{C_Code, "985"}, {tag, "0000000001"}, {Comment, "José\r\ncafé"}})}}),
    [](const auto& row) { return std::string(row.param.name); });

// With the mark dropped, "985;1;..." is the header line, so only the second line comes back as a
// row.
TEST(ImportRecords, ByteOrderMarkIsDropped) {
    // The mark is not part of the header; a file of the original's character set may carry one
    // too when another program added it.
    EXPECT_EQ(importedRows("\xEF\xBB\xBF"
                           "985;1;;;;;;;;;\r\n985;2;;;;;;;;;",
                           ';'),
              (std::vector<Values>{row({{C_Code, "985"}, {tag, "0000000002"}})}));
    // A mark in front of a header that is not UTF-8 still lets the data line's single byte come
    // back as "é". The mark does not fix one character set for the whole file.
    EXPECT_EQ(importedRows("\xEF\xBB\xBF"
                           "h\xE9\r\n985;2;;;;\xE9;;;;;",
                           ';'),
              (std::vector<Values>{row({{C_Code, "985"}, {tag, "0000000002"}, {Alpha, "é"}})}));
}

// One record as the reader returns it: its whole text, and the file line on which it starts.
struct Record {
    QString text;
    int line;
    bool operator==(const Record&) const = default;
};
void PrintTo(const Record& r, std::ostream* os) {
    *os << r.line << ":" << r.text.toStdString();
}

// Reads records until `next` fails. The reader must then have consumed every byte, trailing line
// breaks included.
std::vector<Record> records(const QByteArray& content, char separator = ';') {
    CsvRecordReader reader(content, QLatin1Char(separator));
    std::vector<Record> out;
    while (reader.next())
        out.push_back({reader.textFrom(0), reader.line()});
    EXPECT_EQ(reader.bytesRead(), content.size());
    return out;
}

// CR LF counts as one break, a lone CR or LF as one each, which gives the numbers 1 to 6. A break
// at the very end adds no empty record, but a blank line between two breaks is a record of its
// own.
TEST(CsvRecords, LinesEndAtCarriageReturnLineFeedOrThePair) {
    EXPECT_EQ(records("h\r\na\nb\rc\r\n\r\nd"),
              (std::vector<Record>{{"h", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"", 5}, {"d", 6}}));
    EXPECT_TRUE(records("").empty());
    EXPECT_EQ(records("only header\r\n"), (std::vector<Record>{{"only header", 1}}));
}

TEST(CsvRecords, LineBreakInsideAQuotedValueBelongsToTheValue) {
    EXPECT_EQ(records("h\r\n\"985\";\"first\r\nsecond\nthird\";x\r\nnext;\"a\"\r\n"),
              (std::vector<Record>{
                  {"h", 1}, {"\"985\";\"first\r\nsecond\nthird\";x", 2}, {"next;\"a\"", 5}}));
    // A doubled quote inside the value does not close it; one before the separator does.
    EXPECT_EQ(records("\"say \"\"hi\r\nthere\"\"\";b\r\nc", ';'),
              (std::vector<Record>{{"\"say \"\"hi\r\nthere\"\"\";b", 1}, {"c", 3}}));
    // The closing quote is recognised before the comma separator as well, not only before ";".
    EXPECT_EQ(records("\"a\",\"b\r\nc\"\r\nd", ','),
              (std::vector<Record>{{"\"a\",\"b\r\nc\"", 1}, {"d", 3}}));
}

TEST(CsvRecords, QuoteThatNothingClosesNeverJoinsLines) {
    EXPECT_EQ(records("h\r\n1;\"2;3\r\n4;5\r\n"),
              (std::vector<Record>{{"h", 1}, {"1;\"2;3", 2}, {"4;5", 3}}));
    // A quote inside a value (not opening it) never joins lines.
    EXPECT_EQ(records("1;2\"3\r\n4;5\"\r\n"), (std::vector<Record>{{"1;2\"3", 1}, {"4;5\"", 2}}));
    // A quoted value that a lone quote inside makes the original's form stays on its line,
    // though a later line would close it.
    EXPECT_EQ(records("1;\"a \"b\r\n2;c\"\r\n"),
              (std::vector<Record>{{"1;\"a \"b", 1}, {"2;c\"", 2}}));
}

// `encoding` describes the record just read, and `value(0)` is already decoded. The same text in
// UTF-8 and in Windows-1252 therefore comes back identical from both lines.
TEST(CsvRecords, EachRecordInItsOwnCharacterSet) {
    const QString cafe = QStringLiteral("café €5");
    const QByteArray file = "\xEF\xBB\xBFh\r\n" + cafe.toUtf8() + "\r\n" + toWindows1252(cafe);
    CsvRecordReader reader(file, QLatin1Char(';'));
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.value(0), QStringLiteral("h")) << "the byte-order mark is dropped";
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(reader.value(0), cafe);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.encoding(), TextEncoding::Windows1252);
    EXPECT_EQ(reader.value(0), cafe);
    EXPECT_FALSE(reader.next());
}

// For each text, the test writes it as the export would, then checks that the import restores it
// exactly. The escape is needed for any text starting with one of = + - @ tab CR or an apostrophe,
// except the four plain numbers. "-5" stays as it is, while "-" and "'x" get the prefix, and "5-"
// does not.
TEST(FormulaEscape, TakesOffWhatTheExportPutOn) {
    for (const char* text : {"=HYPERLINK(\"http://x\";\"y\")",
                             "=1+1",
                             "+1-1",
                             "-1-1",
                             "@SUM(1)",
                             "\t=1",
                             "\r\n=1",
                             "'",
                             "'x",
                             "''",
                             "'=1",
                             "-",
                             "+",
                             "=",
                             "-5",
                             "+3",
                             "-0.25",
                             "-5,5",
                             "5-",
                             "a=b",
                             "",
                             "15/04/2023",
                             "14:30:05",
                             "0012"}) {
        const QString value = QString::fromUtf8(text);
        // `kFormulaEscape` is placed as a single character in front of the value.
        const QString written = needsFormulaEscape(value) ? QString(kFormulaEscape) + value : value;
        EXPECT_EQ(withoutFormulaEscape(written), value) << text;
        // What a spreadsheet would evaluate is never written as it stands.
        const bool formulaStart =
            !value.isEmpty() && QStringLiteral("=+-@\t\r'").contains(value[0]);
        // Only these signed numbers are exempt; other texts with a leading sign, such as "-1-1",
        // still count as formulas.
        const bool number =
            value == u"-5" || value == u"+3" || value == u"-0.25" || value == u"-5,5";
        EXPECT_EQ(needsFormulaEscape(value), formulaStart && !number) << text;
    }
}

// Imitates a store that rejects a value. A Flagged value of "yes" throws the `ConvertError` that
// the import has to turn into a line error.
class RecordingSink : public CsvImportSink {
public:
    // Reads the Flagged column by its readings index; any other Flagged text is accepted and
    // stored.
    void append(const CsvLineValues& values) override {
        if (values[readings::Flagged] == QLatin1String("yes"))
            throw ConvertError(QStringLiteral("'yes' is not a valid boolean value for field "
                                              "'Flag'"));
        rows.push_back(toVector(values));
    }
    std::vector<Values> rows;
};

// A content of one line, even with eleven values, is all header: zero rows are stored and the sink
// is never called.
TEST(CsvImportContent, SkipsTheHeaderAndReportsTheFailingLine) {
    RecordingSink sink;
    EXPECT_EQ(importCsvContent("1;2;3;4;5;6;7;8;9;10;11", QLatin1Char(';'), sink), 0)
        << "a single line is the header";
    EXPECT_TRUE(sink.rows.empty());

    const QByteArray file = "C_Code;tag\r\n"
                            "985;1;;;;;;;;;\"two\r\nlines\"\r\n"
                            "no separator here\r\n"
                            "985;2;;;yes;\r\n"
                            "985;3;\r\n";
    std::vector<CsvImportProgress> progress;
    try {
        importCsvContent(file, QLatin1Char(';'), sink,
                         [&](const CsvImportProgress& p) { progress.push_back(p); });
        FAIL() << "the boolean error should end the import";
    } catch (const CsvLineError& e) {
        EXPECT_EQ(e.line(), 5) << "counted in the file's lines";
        EXPECT_EQ(e.rowsStored(), 1);
        EXPECT_EQ(e.text(), QStringLiteral("Line 5: 'yes' is not a valid boolean value for "
                                           "field 'Flag'"));
    }
    // The import stops at the throw, so "985;3;" never reaches the sink.
    ASSERT_EQ(sink.rows.size(), 1u) << "the line after the failing one is not read";
    EXPECT_EQ(sink.rows[0][readings::Comment], QStringLiteral("two\r\nlines"));
}

// The 1500 rows make the import report progress several times. The last report must equal the
// whole file in bytes read and total and in rows stored, and rows stored must never decrease
// between reports.
TEST(CsvImportContent, ReportsProgressUpToTheWholeFile) {
    RecordingSink sink;
    QByteArray file = "header\r\n";
    for (int i = 0; i < 1500; ++i)
        file += "985;" + QByteArray::number(i) + ";ISO\r\n";
    std::vector<CsvImportProgress> seen;
    EXPECT_EQ(importCsvContent(file, QLatin1Char(';'), sink,
                               [&](const CsvImportProgress& p) { seen.push_back(p); }),
              1500);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back().bytesRead, file.size());
    EXPECT_EQ(seen.back().bytesTotal, file.size());
    EXPECT_EQ(seen.back().rowsStored, 1500);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].rowsStored, seen[i].rowsStored);
}

} // namespace
} // namespace px708
