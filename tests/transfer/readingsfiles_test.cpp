// The CSV import and the export against real readings tables in a scratch database folder: the
// import through the store's bulk path, the export from a snapshot of the table, and the round
// trip between them.

#include "link/readerlink.h"
#include "serial/comport.h"
#include "store/schemas.h"
#include "store/storeerror.h"
#include "store/table.h"
#include "tests/link/recordingview.h"
#include "tests/store/storefixture.h"
#include "tests/transfer/exportsupport.h"
#include "transfer/csvimport.h"
#include "transfer/tabledownload.h"
#include "transfer/tableexport.h"
#include "transfer/textencoding.h"

#include <QFile>

#include <gtest/gtest.h>

namespace px708 {
namespace {

// Each test gets the readings table from StoreFixture, already opened. The helpers keep files in
// the fixture's tmp_ folder. Tables are compared by stored values, not by display text.
class ReadingsFiles : public test::StoreFixture {
protected:
    // The base fixture's SetUp runs before readings() is called. The table is opened here because,
    // as the Closed* tests show, import and export on a closed table throw DatabaseError.
    void SetUp() override {
        StoreFixture::SetUp();
        table = readings();
        table->open();
    }

    QString path(const char* name) const {
        return tmp_.path() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    // The open is checked with EXPECT, not ASSERT, so the path is still returned after a failed
    // open. An import of that path then fails with "Cannot open file".
    QString writeFile(const char* name, const QByteArray& content) const {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return file;
    }
    // A file that cannot be opened gives an empty array. The caller's size or content checks then
    // fail instead of this helper.
    static QByteArray contentOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The stored values of every row, field by field.
    static std::vector<std::vector<QVariant>> storedRows(const Table& t) {
        // Values are taken row by row, field by field, as the table stores them. For example, the
        // Lot text "3" is stored as "03" and the flag False as qint64(0).
        std::vector<std::vector<QVariant>> rows;
        for (int r = 0; r < t.recordCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < t.fieldCount(); ++c)
                rows.back().push_back(t.storedValue(r, c));
        }
        return rows;
    }
    // Fields are set by position, as text, in the display format. Dates are therefore
    // day/month/year here. Fields past the end of the list stay unset, so {"985","2"} sets only
    // C_Code and tag.
    void addReading(const std::vector<QString>& texts) {
        table->append();
        for (std::size_t c = 0; c < texts.size(); ++c)
            table->field(static_cast<int>(c)).setAsString(texts[c]);
        table->post();
    }
    void exportAs(ExportFormat format, const QString& file, QChar separator = QLatin1Char(';')) {
        ExportOptions options;
        options.format = format;
        options.separator = separator;
        options.fileName = file;
        // The whole table is exported with {} as the column argument. The separator defaults to
        // ';'.
        exportReadingsTable(*table, {}, options);
    }

    // Exports the table as CSV with each separator, imports the file into an empty table (2 to
    // 5), and compares every field of every row.
    void expectCsvRoundTrip(std::initializer_list<char> separators) {
        // Every separator writes to this same path and overwrites the previous export.
        const QString file = path("round.csv");
        int tableNumber = 2;
        for (const char sep : separators) {
            SCOPED_TRACE(sep);
            exportAs(ExportFormat::Csv, file, QLatin1Char(sep));
            // Each pass imports into a new, empty table: "2data.db", then "3data.db", and so on.
            // Rows from an earlier separator therefore never add up.
            std::unique_ptr<Table> back = readings(QStringLiteral("%1data.db").arg(tableNumber++));
            back->open();
            // The return value is the number of imported rows. If it differs, the ASSERT leaves
            // the helper, because comparing the rows would then mean nothing.
            ASSERT_EQ(importCsvFile(*back, file, QLatin1Char(sep)), table->recordCount());
            EXPECT_EQ(storedRows(*back), storedRows(*table));
        }
    }

    std::unique_ptr<Table> table;
};

// The first line is a header and is not imported. The stored forms show the conversions: Lot "3"
// becomes "03", "False" becomes 0, and the date 15/04/2023 is kept as "2023-04-15".
TEST_F(ReadingsFiles, ImportStoresEachFieldOfTheExampleLine) {
    const QString file = writeFile(
        "a.csv", "header line\r\n"
                 "985;12345678901;ISO FDX-B Non;3;False;a;b;c;15/04/2023;14:30:05;note one\r\n");
    EXPECT_EQ(importCsvFile(*table, file, QLatin1Char(';')), 1);
    ASSERT_EQ(table->recordCount(), 1);
    const std::vector<QVariant> expected{
        "985", "12345678901", "ISO FDX-B Non", "03",       qint64(0), "a",
        "b",   "c",           "2023-04-15",    "14:30:05", "note one"};
    EXPECT_EQ(storedRows(*table)[0], expected);
    EXPECT_EQ(table->recNo(), 0) << "the cursor stands on the last new row";
}

// Values that are too long are cut, not refused. C_Code keeps 3 characters, tag 12, Type 13, Lot
// 3, Alpha 30 and Comment 250. "t" reads as True, "1/2/23" as 1 February 2023 (day first), and
// "9:5" as 09:05:00.
TEST_F(ReadingsFiles, ImportCutsValuesToTheirFieldsWidths) {
    const QString file =
        writeFile("w.csv", "h\r\n1234;1234567890123;ISO FDX-B Non-X;ABCD;t;" + QByteArray(40, 'a') +
                               ";;;1/2/23;9:5;" + QByteArray(300, 'c') + "\r\n");
    ASSERT_EQ(importCsvFile(*table, file, QLatin1Char(';')), 1);
    EXPECT_EQ(table->displayText(0, readings::C_Code), QStringLiteral("123"));
    EXPECT_EQ(table->displayText(0, readings::tag), QStringLiteral("123456789012"));
    EXPECT_EQ(table->displayText(0, readings::Type), QStringLiteral("ISO FDX-B Non"));
    EXPECT_EQ(table->displayText(0, readings::Lot), QStringLiteral("ABC"));
    EXPECT_EQ(table->displayText(0, readings::Flagged), QStringLiteral("True"));
    EXPECT_EQ(table->displayText(0, readings::Alpha).size(), 30);
    EXPECT_EQ(table->displayText(0, readings::Date_), QStringLiteral("01/02/2023"));
    EXPECT_EQ(table->displayText(0, readings::Time_), QStringLiteral("09:05:00"));
    EXPECT_EQ(table->displayText(0, readings::Comment).size(), 250);
}

struct BadValue {
    const char* name;
    const char* line;
    const char* reason;
};

class ImportStopsAtTheLine : public ReadingsFiles,
                             public ::testing::WithParamInterface<BadValue> {};

TEST_P(ImportStopsAtTheLine, KeepingTheRowsBeforeIt) {
    const BadValue& c = GetParam();
    const QString file = writeFile("bad.csv", QByteArray("h\r\n985;1;;;;\r\n\r\n985;2;;;;\r\n") +
                                                  c.line + "\r\n985;4;;;;\r\n");
    try {
        importCsvFile(*table, file, QLatin1Char(';'));
        FAIL() << "the import should stop";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.text(), file + QStringLiteral("\nLine 5: ") + QString::fromUtf8(c.reason) +
                                QStringLiteral("\nThe 2 rows before it were imported and stay "
                                               "in the table."));
    }
    ASSERT_EQ(table->recordCount(), 2);
    // The tag "2" is shown padded to ten digits.
    EXPECT_EQ(table->displayText(1, readings::tag), QStringLiteral("0000000002"));
    // Browse means the failed line left no pending insert behind. The append just below depends on
    // that.
    EXPECT_EQ(table->state(), Table::State::Browse);
    // The table takes writes again at once.
    addReading({QStringLiteral("1"), QStringLiteral("x")});
    EXPECT_EQ(table->recordCount(), 3);
}

// Each case is named by its BadValue::name. "Falsehood" begins with "False" and is still refused.
// The date and time cases are out of range for day and hour.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportStopsAtTheLine,
    ::testing::Values(
        BadValue{"yes_is_no_boolean", "985;3;;;yes;",
                 "'yes' is not a valid boolean value for field 'Flag'"},
        BadValue{"lower_case_header_word", "C_Code;Tag;Type;Lot;flagged;",
                 "'flagged' is not a valid boolean value for field 'Flag'"},
        BadValue{"falsehood_is_longer_than_false", "985;3;;;Falsehood;",
                 "'Falsehood' is not a valid boolean value for field 'Flag'"},
        BadValue{"no_such_date", "985;3;;;;;;;32/01/2024;", "'32/01/2024' is not a valid date"},
        BadValue{"no_such_time", "985;3;;;;;;;;25:00;", "'25:00' is not a valid time"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReadingsFiles, UnreadableFileNamesTheFileAndImportsNothing) {
    // Two unreadable paths are tried: a file that does not exist and the temporary folder itself.
    // Only the "Cannot open file <path>" prefix is checked, not the reason after the line break.
    for (const QString& file : {path("missing.csv"), tmp_.path()}) {
        try {
            importCsvFile(*table, file, QLatin1Char(';'));
            FAIL() << file.toStdString();
        } catch (const TransferError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot open file ") + file + "\n"))
                << e.text().toStdString();
        }
    }
    EXPECT_EQ(table->recordCount(), 0);
}

TEST_F(ReadingsFiles, ClosedTableImportsNothing) {
    table->close();
    // The store's own DatabaseError comes through, not a TransferError.
    EXPECT_THROW(importCsvFile(*table, writeFile("a.csv", "h\r\n1;2;3\r\n"), QLatin1Char(';')),
                 DatabaseError);
}

// The same line is written in UTF-8 and in Windows-1252. Both reads must give the same Alpha text.
TEST_F(ReadingsFiles, CafeEuroImportsFromUtf8AndFromWindows1252) {
    const QString line = QStringLiteral("h\r\n1;2;3;4;;café €5;\r\n");
    importCsvFile(*table, writeFile("u.csv", line.toUtf8()), QLatin1Char(';'));
    importCsvFile(*table, writeFile("w.csv", toWindows1252(line)), QLatin1Char(';'));
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->displayText(0, readings::Alpha), QStringLiteral("café €5"));
    EXPECT_EQ(table->displayText(1, readings::Alpha), QStringLiteral("café €5"));
}

// Export, import into an empty table, compare every field of every row.
TEST_F(ReadingsFiles, CsvRoundTripKeepsEveryField) {
    // The rows cover empty fields, a comment with a line break and a separator in it, and a row
    // with only its tag.
    addReading({"985", "012345678901", "ISO FDX-B Non", "01", "False", "a", "", "", "15/04/2023",
                "14:30:05", ""});
    addReading({"999", "000000123", "AVID", "FE", "True", "café €5", "b", "Ωmega", "31/12/1999",
                "00:00:01", "two\r\nlines; with a separator"});
    addReading({"", "0000000001", "", "", "", "", "", "", "", "", ""});
    // The tag's title is renamed so the exported header differs from the field names. The round
    // trip must still match, because the import skips the header line.
    table->fieldByName(u"tag").setDisplayLabel(QStringLiteral("Chip"));
    expectCsvRoundTrip({';', ',', '\t'});
}

// Awkward values and AVID readings as the download stores them ("AVID " with its blank, a code
// of nine digits, or twelve once its country made it decimal) come back from the program's own
// CSV unchanged, through every separator.
TEST_F(ReadingsFiles, CsvRoundTripOfAwkwardValuesAndDownloadedReadings) {
    {
        // The port, view and link exist only so a TableDownload can be built. storeRecord is
        // called directly, with no traffic. The scope ends before the rows are checked.
        TComPort port;
        test::RecordingView view;
        ReaderLink link{port, view};
        TableDownload download(link, *table);
        download.storeRecord("07"
                             "0123456789"
                             "2304150614300500"
                             "C"
                             "000");
        download.storeRecord("07"
                             "0000000010"
                             "2304150614300500"
                             "C"
                             "001");
    }
    ASSERT_EQ(table->recordCount(), 2);
    ASSERT_EQ(table->displayText(0, readings::Type), QStringLiteral("AVID "));
    ASSERT_EQ(table->displayText(0, readings::tag), QStringLiteral("123456789"));
    // The code "0000000010", with country "001", comes back as the twelve-digit tag
    // "000000000016". With country "000", the code "0123456789" loses its leading zero and has
    // nine digits.
    ASSERT_EQ(table->displayText(1, readings::tag), QStringLiteral("000000000016"));

    // Quotes, every separator, line breaks and formula-like text must all come back byte for byte.
    // Values beginning with ' check that the import keeps a quote that is really part of the
    // value.
    addReading({"985", "012345678901", "ISO FDX-B Non", "01", "False", "Smith; John", "say \"hi\"",
                "a,b\tc:d", "15/04/2023", "14:30:05", "two\r\nlines; \"quoted\", café €5 \"\""});
    addReading({"007", "0000000001", "Ωmega", "0A", "True", "=HYPERLINK(\"http://x\";\"y\")",
                "=1+1", "-5", "", "", "@SUM(A1)"});
    addReading({"", "-123456789", "+3", "FE", "", "'=x", "'", "\tindented", "", "", "X"});
    addReading({"1", "0000000002", "\"", "", "", "+1-1", "''", "-", "", "", "\r\nfirst a break"});
    // ':' is added to the separators used by the plain round trip.
    expectCsvRoundTrip({';', ':', ',', '\t'});
}

// Row 1 is edited but not posted before the export. The file must hold the typed value, the cursor
// must stay on row 1, and the table must end in Browse.
TEST_F(ReadingsFiles, ExportTakesThePendingRowLeavesTheCursorAndUsesTheTitles) {
    for (int i = 1; i <= 3; ++i)
        addReading({"985", QString::number(i)});
    table->fieldByName(u"Alpha").setDisplayLabel(QStringLiteral("Owner"));
    table->moveTo(1);
    table->edit();
    table->fieldByName(u"Comment").setAsString(QStringLiteral("typed, not posted"));
    const QString file = path("t.csv");
    exportAs(ExportFormat::Csv, file);
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(table->state(), Table::State::Browse);
    // Splitting on '\n' gives the header, three rows and an empty piece after the last line end,
    // so 5 pieces. Each line keeps its '\r', which is why the check ends with "\r". Titles are
    // quoted, as in ";\"Owner\";".
    const QList<QByteArray> lines = contentOf(file).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].contains(";\"Owner\";")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith(";\"typed, not posted\"\r"));
}

TEST_F(ReadingsFiles, SylkValuesComeFromTheStoredFields) {
    addReading({"985", "012345678901", "", "01", "False", "", "", "", "15/04/2023", "14:30:05"});
    addReading({"985", "2", "", "", "True", "", "", "", "", "12:00:00"});
    addReading({"985", "3"});
    const QString file = path("t.xls");
    exportAs(ExportFormat::Sylk, file);
    // Gnumeric reads the SYLK back as text. A date becomes a day serial (45031), and a time
    // becomes a fraction of a day: 14:30:05 is 52205/86400 = 0.604224537037037, and 12:00:00 is
    // 0.5. Booleans come back as TRUE and FALSE.
    const std::vector<QStringList> cells = test::readSylkWithGnumeric(file, path("t.txt"));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1], (QStringList{"985", "012345678901", "", "01", "FALSE", "", "", "", "45031",
                                     "0.604224537037037", ""}));
    EXPECT_EQ(cells[2].mid(4, 6), (QStringList{"TRUE", "", "", "", "", "0.5"}));
    EXPECT_EQ(cells[3][4], QString()) << "an empty flag stays empty";
}

TEST_F(ReadingsFiles, ClosedTableExportsNothing) {
    const QString file = path("closed.csv");
    // The export throws before it creates the file, so no empty file is left behind.
    table->close();
    EXPECT_THROW(exportAs(ExportFormat::Csv, file), DatabaseError);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace px708
