/*
 * Exercises the table export in its three formats, CSV, HTML and SYLK, and the helpers that name
 * the exported file. Rows are built in a RowsSource and written with the readings columns. The
 * `exported` helper runs writeExport into an in-memory buffer so CSV output can be compared byte
 * for byte. The ExportFiles fixture instead runs exportToFile into a temporary directory, so the
 * file can be read back by the program's own CSV import, by an HTML parser or by a spreadsheet
 * reader. The last test checks that a failed export leaves an existing file exactly as it was.
 */
#include "transfer/tableexport.h"

#include "store/schemas.h"
#include "tests/transfer/exportsupport.h"
#include "transfer/csvimport.h"
#include "transfer/textencoding.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace px708 {
namespace {

using test::RowsSource;

// Wraps UTF-8 source text in a QVariant holding a QString, so literals with accents and other
// non-ASCII characters reach the source as text cells rather than as byte arrays.
QVariant text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The example reading: 985, 012345678901, ISO FDX-B Non, lot 01, not flagged, Alpha a, read on
// 15 April 2023 at 14:30:05.
std::vector<QVariant> exampleRow() {
    // One value per readings column, eleven in all. The empty QVariants are the blank Bravo,
    // Charly and Comment cells. CSV writes these as nothing between separators, SYLK as K"" and
    // HTML as a non-breaking space.
    return {
        text("985"), text("012345678901"), text("ISO FDX-B Non"), text("01"), false, text("a"), {},
        {},          QDate(2023, 4, 15),   QTime(14, 30, 5),      {}};
}

// Runs writeExport on a QBuffer and returns every byte it wrote, so a test sees the exact output
// without touching the disk. The separator defaults to a null QChar and the columns to
// test::readingsColumns().
QByteArray exported(const RowsSource& source, ExportFormat format, QChar separator = {},
                    std::vector<ExportColumn> columns = test::readingsColumns()) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportOptions options;
    options.format = format;
    options.separator = separator;
    options.fileName = QStringLiteral("/home/ann/lot.htm");
    writeExport(buffer, source, columns, options);
    return buffer.data();
}

// Splits on '\n' only, so each CRLF line keeps its trailing '\r'. A line break inside a quoted
// value also starts a new element, which the quoting test counts on.
QList<QByteArray> lines(const QByteArray& bytes) {
    return bytes.split('\n');
}

// exportFileName appends the format's extension unconditionally, so "/tmp/data.csv" becomes
// "/tmp/data.csv.csv". HTML takes ".htm" and SYLK takes ".xls".
TEST(ExportNames, ExtensionIsAppendedWhateverTheNameEndsWith) {
    EXPECT_EQ(exportFileName(QStringLiteral("/tmp/data.csv"), ExportFormat::Csv),
              QStringLiteral("/tmp/data.csv.csv"));
    EXPECT_EQ(exportFileName(QStringLiteral("data"), ExportFormat::Html),
              QStringLiteral("data.htm"));
    EXPECT_EQ(exportFileName(QStringLiteral("data"), ExportFormat::Sylk),
              QStringLiteral("data.xls"));
    // Item indexes map to formats and separators: format item 2 is SYLK and separator item 3 is a
    // tab. A negative index yields std::nullopt rather than a default.
    EXPECT_EQ(exportFormatOfItem(2), ExportFormat::Sylk);
    EXPECT_EQ(exportFormatOfItem(-1), std::nullopt);
    EXPECT_EQ(csvSeparatorOfItem(3), QLatin1Char('\t'));
    EXPECT_EQ(csvSeparatorOfItem(-1), std::nullopt);
}

TEST(CsvExport, WritesTheExampleLines) {
    RowsSource source;
    source.rows.push_back(exampleRow());
    // Every non-empty value, titles included, is wrapped in double quotes, while an empty cell
    // writes nothing between the separators (the ";;;" after "a"). false becomes "False", the date
    // is written day/month/year, the time hh:mm:ss, and each line ends with CRLF.
    EXPECT_EQ(exported(source, ExportFormat::Csv, QLatin1Char(';')),
              QByteArray("\"C_Code\";\"Tag ID\";\"Type\";\"Lot\";\"Flag\";\"Alpha\";\"Bravo\";"
                         "\"Charly\";\"Date_\";\"Time_\";\"Comment\"\r\n"
                         "\"985\";\"012345678901\";\"ISO FDX-B Non\";\"01\";\"False\";\"a\";;;"
                         "\"15/04/2023\";\"14:30:05\";\r\n"));
}

TEST(CsvExport, EmptyTableGivesTheHeaderLineWithItsTitlesAsShown) {
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[1].title = QStringLiteral("Tag~ID");
    columns[3].title.clear();
    // With no rows only the header line is written. A '~' in a title is written as a space
    // ("Tag~ID" gives "Tag ID"), and an empty title gives an empty, unquoted field.
    const QByteArray csv = exported(RowsSource(), ExportFormat::Csv, QLatin1Char(','), columns);
    EXPECT_EQ(csv, QByteArray("\"C_Code\",\"Tag ID\",\"Type\",,\"Flag\",\"Alpha\",\"Bravo\","
                              "\"Charly\",\"Date_\",\"Time_\",\"Comment\"\r\n"));
}

TEST(CsvExport, QuotesAreDoubledAndLineBreaksStayInsideTheValue) {
    RowsSource source;
    source.rows.push_back({text("985"),
                           text("1"),
                           {},
                           {},
                           {},
                           text("say \"hi\""),
                           {},
                           {},
                           {},
                           {},
                           text("a;b\r\nsecond line")});
    const QList<QByteArray> out = lines(exported(source, ExportFormat::Csv, QLatin1Char(';')));
    // The comment's CRLF is written raw inside its quotes, so splitting on '\n' gives four pieces.
    // They are the header, the row up to the break, "second line" with its closing quote, and the
    // empty piece after the final '\n'. The ';' inside the quoted value is not taken as a
    // separator.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[1], QByteArray("\"985\";\"1\";;;;\"say \"\"hi\"\"\";;;;;\"a;b\r"));
    EXPECT_EQ(out[2], QByteArray("second line\"\r"));
}

// Export, then the program's own import: every field comes back (the tag padded, as the
// import pads it), a line break and a separator in the comment, "café €5" and a tab.
TEST(CsvExport, ProgramsOwnImportReadsEveryFieldBack) {
    RowsSource source;
    source.rows.push_back(exampleRow());
    source.rows.push_back({text("999"), text("123"), text("AVID"), text("FE"), true,
                           text("café €5"), text("b\tc"), text("Ωmega"), QDate(1999, 12, 31),
                           QTime(0, 0, 1), text("two\r\nlines; and a separator")});
    source.rows.push_back({{}, text("0000000001"), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    // Both separators are tried, because the import must tell a separator inside a quoted value
    // ("lines; and a separator") from one between fields.
    for (const char sep : {';', ','}) {
        SCOPED_TRACE(sep);
        const QByteArray csv = exported(source, ExportFormat::Csv, QLatin1Char(sep));
        // The export writes UTF-8, so values such as "café €5" and "Ωmega" keep every character.
        EXPECT_TRUE(isValidUtf8(csv));
        struct Collect : CsvImportSink {
            void append(const CsvLineValues& v) override { rows.push_back(v); }
            std::vector<CsvLineValues> rows;
        } sink;
        // importCsvContent reports three appended rows for three source rows. This shows the
        // header line is not appended and that no embedded line break split a record.
        ASSERT_EQ(importCsvContent(csv, QLatin1Char(sep), sink), 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 11; ++c) {
                // The only value expected to change is the second row's AVID tag: "123" comes back
                // padded to nine digits. Every other cell, including the third row's "0000000001",
                // must equal the text the source gave.
                const QString expected = (c == readings::tag && r == 1)
                                             ? QStringLiteral("000000123") // AVID: nine
                                             : source.cellText(r, c);
                EXPECT_EQ(sink.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                          expected)
                    << "row " << r << " column " << c;
            }
    }
}

// Fixture for tests that go through exportToFile. Each test gets a fresh QTemporaryDir, and dir is
// built from tmp's path, which works because tmp is declared, and so constructed, first.
class ExportFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Unlike exported(), writes a real file at the given path, always with ';' as the separator.
    // Any TransferError from exportToFile reaches the caller, which the failure test relies on.
    void exportTo(const QString& file, ExportFormat format, const ExportSource& source,
                  std::vector<ExportColumn> columns = test::readingsColumns()) {
        ExportOptions options;
        options.format = format;
        options.separator = QLatin1Char(';');
        options.fileName = file;
        exportToFile(source, columns, options);
    }
    // A missing or unreadable file reads as an empty byte array rather than failing here, so the
    // comparison that follows reports the mismatch.
    static QByteArray contentOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    QDir dir{tmp.path()};
};

// Every cell of the HTML as Python's HTML parser reads it: titles, texts, the escaped cases,
// the alternate shade, the character set and the order of the closing tags.
TEST_F(ExportFiles, HtmlReadsBackInARealParser) {
    RowsSource source;
    source.rows.push_back(exampleRow());
    source.rows.push_back({text("<b>"),
                           text("a & b"),
                           text("\"q\""),
                           {},
                           true,
                           text("café €5"),
                           text("  "),
                           text("x  "),
                           {},
                           {},
                           text("<script>alert(1)</script>\r\nsecond")});
    // A third data row with only its first value. It is the row that must carry no shading.
    source.rows.push_back({text("1")});
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[5].title = QStringLiteral("Owner~<name>");
    // The file name holds '&', '<', '>' and a space, so the title check shows these are escaped in
    // the HTML and read back as the same path.
    const QString file = path("a&b <x>.htm");
    exportTo(file, ExportFormat::Html, source, columns);

    const QJsonObject html = test::parseHtml(file);
    EXPECT_EQ(html[u"charset"].toString().toLower(), QStringLiteral("utf-8"));
    EXPECT_EQ(html[u"title"].toString(), file);
    // The "<script>" text in the second row's comment must be escaped, so the parser sees no
    // script start tag at all.
    EXPECT_FALSE(html[u"startTags"].toArray().contains(QStringLiteral("script")));
    QStringList ends;
    for (const auto& t : html[u"endTags"].toArray())
        if (t.toString() == u"table" || t.toString() == u"body" || t.toString() == u"html")
            ends << t.toString();
    EXPECT_EQ(ends, (QStringList{"table", "body", "html"}));

    const QJsonArray rows = html[u"rows"].toArray();
    // The first row is a single cell spanning all eleven columns, and the empty row at index 2 is
    // the one checked by isEmpty below.
    ASSERT_EQ(rows.size(), 3 + 3) << "title row, titles, empty second title row, three rows";
    EXPECT_EQ(rows[0].toArray()[0].toObject()[u"attrs"].toObject()[u"colspan"].toString(),
              QStringLiteral("11"));
    const QJsonArray titles = rows[1].toArray();
    ASSERT_EQ(titles.size(), 11);
    EXPECT_EQ(titles[1].toObject()[u"text"].toString(), QStringLiteral("Tag ID"));
    // In HTML a '~' in a title becomes a line break, and the '<' and '>' of "<name>" are escaped
    // so they read back as text.
    EXPECT_EQ(titles[5].toObject()[u"text"].toString(), QStringLiteral("Owner\n<name>"));
    EXPECT_TRUE(rows[2].toArray().isEmpty());

    const auto cell = [&](int row, int column) {
        return rows[3 + row].toArray()[column].toObject();
    };
    // Empty cells and cells of spaces only are written as a non-breaking space, read back as
    // U+00A0. "x  " comes back without its trailing spaces, the comment's CRLF as one "\n", and
    // booleans as "True" and "False".
    const QString nbsp(QChar(0xA0));
    const std::vector<std::pair<int, QStringList>> expected{
        {0,
         {"985", "012345678901", "ISO FDX-B Non", "01", "False", "a", nbsp, nbsp, "15/04/2023",
          "14:30:05", nbsp}},
        {1,
         {"<b>", "a & b", "\"q\"", nbsp, "True", QStringLiteral("café €5"), nbsp, "x", nbsp, nbsp,
          "<script>alert(1)</script>\nsecond"}},
    };
    // Only the first two data rows are compared cell by cell; the third is there for the shading
    // check.
    for (const auto& [row, texts] : expected)
        for (int c = 0; c < 11; ++c)
            EXPECT_EQ(cell(row, c)[u"text"].toString(), texts[c]) << row << "," << c;
    // Shading alternates by data row: the second row's cells carry bgcolor #FFFFFF, and the first
    // and third carry none. Widths are set on the first data row's cells at seven per grid
    // character of the field, so a field of 10 characters gets width "70".
    for (int c = 0; c < 11; ++c) {
        EXPECT_FALSE(cell(0, c)[u"attrs"].toObject().contains(u"bgcolor")) << c;
        EXPECT_EQ(cell(1, c)[u"attrs"].toObject()[u"bgcolor"].toString(), QStringLiteral("#FFFFFF"))
            << c;
        EXPECT_FALSE(cell(2, c)[u"attrs"].toObject().contains(u"bgcolor")) << c;
        EXPECT_EQ(cell(0, c)[u"attrs"].toObject()[u"width"].toString(),
                  QString::number(kReadingsFields[static_cast<std::size_t>(c)].gridChars * 7));
    }
}

// Even with no rows the export writes the full head, the title rows and an empty TBODY, then
// closes TABLE, BODY and HTML, each line ending in CRLF. The three parsed rows are the spanning
// title row, the titles and the empty row.
TEST_F(ExportFiles, HtmlOfAnEmptyTableHasHeadAndTrailer) {
    const QString file = path("empty.htm");
    exportTo(file, ExportFormat::Html, RowsSource());
    const QByteArray html = contentOf(file);
    EXPECT_TRUE(html.startsWith("<HTML>\r\n<HEAD>\r\n"));
    EXPECT_TRUE(html.endsWith("</THEAD>\r\n<TBODY>\r\n</TBODY>\r\n</TABLE>\r\n</BODY>\r\n"
                              "</HTML>\r\n"));
    EXPECT_TRUE(html.contains(
        "<TR STYLE=\"font-family: Sans Serif;font-size: 8 pt;color:#000000;\" ALIGN=left>\r\n"));
    EXPECT_EQ(test::parseHtml(file)[u"rows"].toArray().size(), 3);
}

TEST_F(ExportFiles, SylkRecordsOfTheExample) {
    RowsSource source;
    source.rows.push_back(exampleRow());
    // A ';' in a value, used to show that SYLK doubles it.
    source.rows.back()[readings::Comment] = text("a;b");
    // The second row holds only a time, so its date cell becomes an empty text and its time cell
    // the fraction 0.5.
    source.rows.push_back({{}, {}, {}, {}, {}, {}, {}, {}, {}, QTime(12, 0)});
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[1].title = QStringLiteral("Reading;1");
    columns[5].title = QStringLiteral("Owner~name");
    const QString file = path("lot.xls");
    exportTo(file, ExportFormat::Sylk, source, columns);
    const QByteArray sylk = contentOf(file);
    const QList<QByteArray> records = sylk.split('\n');

    // The file opens with the ID record, the picture (P) records, the bounds record and the first
    // format (F) records. B;Y3;X11 gives three rows (titles plus two data rows) of eleven columns.
    // Each record ends in CRLF, so splitting on '\n' leaves the '\r' on each one.
    const QList<QByteArray> head{"ID;PW2W 3000;N;E\r", "P;PGeneral\r",         "P;Pm/d/yyyy\r",
                                 "P;Ph:mm\\ AM/PM\r",  "P;FSans Serif;M160\r", "B;Y3;X11\r",
                                 "F;G;M255\r",         "F;W1 1 3\r",           "F;W2 2 13\r"};
    EXPECT_EQ(records.mid(0, head.size()), head);
    // Title cells sit in row Y1, with an F record before each C record. A ';' inside a text is
    // doubled ("Reading;1" gives "Reading;;1"), and a title with '~' keeps only the part before it
    // ("Owner~name" gives "Owner").
    EXPECT_TRUE(sylk.contains("F;W11 11 250\r\nF;SLRTBM0;FG0L;Y1;X1\r\nC;K\"C_Code\"\r\n"));
    EXPECT_TRUE(sylk.contains("F;SLRTBM0;FG0L;Y1;X2\r\nC;K\"Reading;;1\"\r\n"));
    EXPECT_TRUE(sylk.contains("F;SLRTBM0;FG0L;Y1;X6\r\nC;K\"Owner\"\r\n"));
    // A blank line separates the titles from the data, whose cells start at Y2 with a different F
    // border string. Text values are quoted, including FALSE in upper case and an empty cell as
    // K"".
    EXPECT_TRUE(sylk.contains("C;K\"Comment\"\r\n\r\nF;SLTRBM0;FG0L;Y2;X1\r\nC;K\"985\"\r\n"));
    EXPECT_TRUE(sylk.contains("F;SLTRBM0;FG0L;Y2;X5\r\nC;K\"FALSE\"\r\n"));
    EXPECT_TRUE(sylk.contains("F;SLTRBM0;FG0L;Y2;X7\r\nC;K\"\"\r\n"));
    // Dates are written as serial day numbers counted from 30 December 1899, so 15 April 2023 is
    // day 45031. P1 selects the second P;P picture, m/d/yyyy.
    EXPECT_TRUE(sylk.contains("F;P1;SLTRBM0;FG0L;Y2;X9\r\nC;K45031\r\n"));
    // Times are written as fractions of a day, with P2 selecting the h:mm picture. 14:30:05 is
    // 52205 of 86400 seconds, which is 0.604224537037037.
    EXPECT_TRUE(sylk.contains("F;P2;SLTRBM0;FG0L;Y2;X10\r\nC;K0.604224537037037\r\n"));
    EXPECT_TRUE(sylk.contains("F;SLTRBM0;FG0L;Y2;X11\r\nC;K\"a;;b\"\r\n"));
    // Noon is 43200 of 86400 seconds, which is 0.5. The empty date in the same row still gets the
    // date picture but holds an empty text.
    EXPECT_TRUE(sylk.contains("F;P2;SLTRBM0;FG0L;Y3;X10\r\nC;K0.5\r\n"));
    EXPECT_TRUE(sylk.contains("F;P1;SLTRBM0;FG0L;Y3;X9\r\nC;K\"\"\r\n"));
    // The file ends with the E record and no line break after it.
    EXPECT_TRUE(sylk.endsWith("C;K\"\"\r\nE"));
}

TEST_F(ExportFiles, SylkOfAnEmptyTableEndsAfterTheTitles) {
    const QString file = path("empty.xls");
    exportTo(file, ExportFormat::Sylk, RowsSource());
    const QByteArray sylk = contentOf(file);
    // With no data rows the bounds record is Y1, the title row alone, and the file ends right
    // after the titles, the blank line and E.
    EXPECT_TRUE(sylk.contains("B;Y1;X11\r\n"));
    EXPECT_TRUE(sylk.endsWith("F;SLRTBM0;FG0L;Y1;X11\r\nC;K\"Comment\"\r\n\r\nE"));
}

// The SYLK file as a spreadsheet program reads it: dates as serial days, times as fractions of
// the day, codes as text with their leading zeros, a formula's text as text. (Gnumeric reads
// SYLK as ISO-8859-1: the characters beyond ASCII are read back in LibreOffice, office_test.)
TEST_F(ExportFiles, SylkReadsBackInGnumeric) {
    RowsSource source;
    source.rows.push_back(exampleRow());
    source.rows.push_back({text("999"), text("000000000123"), text("AVID"), text("FE"), true,
                           text("=1+1"), text("say \"hi\""), text("x;y;;z"), QDate(1899, 12, 31),
                           QTime(23, 59, 59), text("two\r\nlines")});
    const QString file = path("lot.xls");
    exportTo(file, ExportFormat::Sylk, source);
    const std::vector<QStringList> cells = test::readSylkWithGnumeric(file, path("back.txt"));
    // The three rows read back are the titles and the two data rows.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (QStringList{"C_Code", "Tag ID", "Type", "Lot", "Flag", "Alpha", "Bravo",
                                     "Charly", "Date_", "Time_", "Comment"}));
    EXPECT_EQ(cells[1], (QStringList{"985", "012345678901", "ISO FDX-B Non", "01", "FALSE", "a", "",
                                     "", "45031", "0.604224537037037", ""}));
    // 31 December 1899 reads as day 1, which confirms the day count's origin, and 23:59:59 is
    // 86399/86400. The tag "000000000123" keeps its leading zeros, and "=1+1" stays a text instead
    // of being evaluated.
    EXPECT_EQ(cells[2],
              (QStringList{"999", "000000000123", "AVID", "FE", "TRUE", "=1+1", "say \"hi\"",
                           "x;y;;z", "1", "0.999988425925926", "two lines"}));
}

// The CSV as a spreadsheet reads it: a line break and a separator inside a value stay in their
// cell, a doubled quote is one quote, "café €5" is UTF-8.
TEST_F(ExportFiles, CsvReadsBackInGnumeric) {
    RowsSource source;
    source.rows.push_back({text("985"),
                           text("012345678901"),
                           {},
                           {},
                           false,
                           text("say \"hi\""),
                           text("a,b"),
                           text("café €5"),
                           {},
                           {},
                           text("two\r\nlines")});
    source.rows.push_back({text("999"), text("2")});
    const QString file = path("sheet.csv");
    ExportOptions options;
    options.format = ExportFormat::Csv;
    options.separator = QLatin1Char(',');
    options.fileName = file;
    exportToFile(source, test::readingsColumns(), options);
    const std::vector<QStringList> cells = test::readCsvWithGnumeric(file, path("sheet.txt"));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0][1], QStringLiteral("Tag ID"));
    // Exactly eleven cells means neither the comma in "a,b" nor the comment's line break split a
    // cell.
    ASSERT_EQ(cells[1].size(), 11);
    EXPECT_EQ(cells[1][5], QStringLiteral("say \"hi\""));
    EXPECT_EQ(cells[1][6], QStringLiteral("a,b"));
    EXPECT_EQ(cells[1][7], QStringLiteral("café €5"));
    // The reader may give the value's break back as CRLF or LF, so '\r' is removed before
    // comparing.
    EXPECT_EQ(QString(cells[1][10]).remove(QLatin1Char('\r')), QStringLiteral("two\nlines"));
    EXPECT_EQ(cells[2][0], QStringLiteral("999"));
}

TEST_F(ExportFiles, CafeEuroInEachFormat) {
    RowsSource source;
    // Only six values are given; the text with non-ASCII characters sits in column 5, Alpha.
    source.rows.push_back({text("1"), text("2"), {}, {}, {}, text("café €5 日本")});
    exportTo(path("c.csv"), ExportFormat::Csv, source);
    exportTo(path("c.htm"), ExportFormat::Html, source);
    exportTo(path("c.xls"), ExportFormat::Sylk, source);
    EXPECT_TRUE(contentOf(path("c.csv")).contains(QStringLiteral("\"café €5 日本\"").toUtf8()));
    // Row index 3 is the first data row, after the spanning title row, the titles and the empty
    // row.
    EXPECT_EQ(test::parseHtml(path("c.htm"))[u"rows"]
                  .toArray()[3]
                  .toArray()[5]
                  .toObject()[u"text"]
                  .toString(),
              QStringLiteral("café €5 日本"));
    // SYLK too is UTF-8: nothing is lost (office_test reads it back in LibreOffice).
    EXPECT_TRUE(contentOf(path("c.xls")).contains(QStringLiteral("C;K\"café €5 日本\"").toUtf8()));
}

// What a spreadsheet would evaluate is written with "'" in front in CSV and HTML, titles and
// cells alike; a plain number and a date are written as they are. Gnumeric takes the "'" as its
// mark of a text and shows every value as it was (LibreOffice, which shows the mark: office_test).
TEST_F(ExportFiles, FormulasAreWrittenAsText) {
    RowsSource source;
    source.rows.push_back({text("-5"),
                           text("+3"),
                           text("+1-1"),
                           text("'q"),
                           {},
                           text("=HYPERLINK(\"http://x\",\"y\")"),
                           text("=1+1"),
                           text("@SUM(1)"),
                           QDate(2023, 4, 15),
                           {},
                           text("-")});
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[5].title = QStringLiteral("=Owner");
    exportTo(path("f.htm"), ExportFormat::Html, source, columns);
    const QString csv = path("f.csv");
    ExportOptions options;
    options.format = ExportFormat::Csv;
    options.separator = QLatin1Char(',');
    options.fileName = csv;
    exportToFile(source, columns, options);

    EXPECT_EQ(
        contentOf(csv).split('\n').value(1),
        QByteArray("\"-5\",\"+3\",\"'+1-1\",\"''q\",,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","
                   "\"'=1+1\",\"'@SUM(1)\",\"15/04/2023\",,\"'-\"\r"));
    const QJsonArray html = test::parseHtml(path("f.htm"))[u"rows"].toArray();
    ASSERT_EQ(html.size(), 4);
    // html[1] is the titles row, so the title "=Owner" gets the mark too; html[3] is the data row.
    EXPECT_EQ(html[1].toArray()[5].toObject()[u"text"].toString(), QStringLiteral("'=Owner"));
    EXPECT_EQ(html[3].toArray()[6].toObject()[u"text"].toString(), QStringLiteral("'=1+1"));
    EXPECT_EQ(html[3].toArray()[0].toObject()[u"text"].toString(), QStringLiteral("-5"));

    // "+3" is the number 3 to a spreadsheet, as it was before.
    const QStringList shown{"3",    "+1-1",   "'q", "", "=HYPERLINK(\"http://x\",\"y\")",
                            "=1+1", "@SUM(1)"};
    // The same expectations hold for the CSV and for the HTML as the spreadsheet reader sees them.
    // The reader drops the "'" mark, so each guarded value shows as the source held it.
    for (const auto& cells : {test::readCsvWithGnumeric(csv, path("fc.txt")),
                              test::readHtmlWithGnumeric(path("f.htm"), path("fh.txt"))}) {
        ASSERT_GE(cells.size(), 2u);
        const QStringList& titles = cells.front();
        const QStringList& row = cells.back();
        ASSERT_EQ(row.size(), 11);
        EXPECT_EQ(titles[5], QStringLiteral("=Owner"));
        // Columns 1 to 7 are compared against shown, in order.
        EXPECT_EQ(row.mid(1, 7), shown);
        EXPECT_EQ(row[0], QStringLiteral("-5"));
        EXPECT_EQ(row[10], QStringLiteral("-"));
    }
}

TEST_F(ExportFiles, FailedExportLeavesTheOldFileAndSaysWhy) {
    RowsSource source;
    source.rows.push_back(exampleRow());

    // The folder does not exist, so creating the file fails. The error text must begin with
    // "Cannot create file", the full path and a line break.
    const QString missing = path("no such folder/lot.csv");
    try {
        exportTo(missing, ExportFormat::Csv, source);
        FAIL() << "a missing folder cannot be written";
    } catch (const TransferError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot create file ") + missing + "\n"))
            << e.text().toStdString();
    }

    // A source that fails half way (the table's file gone): the old file stays whole.
    struct Failing : RowsSource {
        // Throws on row index 700 of 1000, so the failure comes while the output is partly
        // written.
        QString cellText(int row, int column) const override {
            if (row == 700)
                throw TransferError(QStringLiteral("tbld: disk I/O error"));
            return RowsSource::cellText(row, column);
        }
    } failing;
    for (int i = 0; i < 1000; ++i)
        failing.rows.push_back(exampleRow());
    const QString file = path("lot.csv");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old export\r\n");
    }
    // The file already holds an old export. After the throw, its content is unchanged and the
    // directory lists only lot.csv, so the partial output never reached lot.csv and left no other
    // file behind.
    EXPECT_THROW(exportTo(file, ExportFormat::Csv, failing), TransferError);
    EXPECT_EQ(contentOf(file), QByteArray("the old export\r\n"));
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList{"lot.csv"}) << "no temporary file is left";

    // A read-only file is not replaced (root may write any file).
    if (geteuid() != 0) {
        // Makes the old file readable only. An export of a good source must then throw and leave
        // the old content untouched.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser);
        EXPECT_THROW(exportTo(file, ExportFormat::Csv, source), TransferError);
        EXPECT_EQ(contentOf(file), QByteArray("the old export\r\n"));
    }
}

} // namespace
} // namespace px708
