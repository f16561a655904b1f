// The exports as LibreOffice opens them, headless: what the CSV and HTML hold that a
// spreadsheet would evaluate opens as text, and the SYLK shows every character as it went out.
// Skipped where LibreOffice is not installed; `make check-office` installs it and runs them.

#include "tests/transfer/exportsupport.h"
#include "tests/transfer/officesupport.h"
#include "transfer/tableexport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace px708 {
namespace {

using test::OfficeCell;
using test::OfficeSheet;
using test::RowsSource;

QVariant text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class OfficeReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveLibreOffice())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: `make check-office` installs "
                            "it and runs these tests";
        ASSERT_TRUE(tmp.isValid());
    }
    QString path(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }
    QString exportTo(const char* name, ExportFormat format, const ExportSource& source,
                     std::vector<ExportColumn> columns = test::readingsColumns()) const {
        ExportOptions options;
        options.format = format;
        options.separator = QLatin1Char(';');
        options.fileName = path(name);
        exportToFile(source, columns, options);
        return options.fileName;
    }
    std::vector<OfficeSheet> open(const QStringList& files, const QString& filter) const {
        return test::readWithLibreOffice(files, filter, profile_->path(), path("converted"));
    }

    // One profile for every test: LibreOffice's first start in a new profile is its slowest.
    static void SetUpTestSuite() { profile_ = new QTemporaryDir; }
    static void TearDownTestSuite() {
        delete profile_;
        profile_ = nullptr;
    }

    QTemporaryDir tmp;

private:
    static inline QTemporaryDir* profile_ = nullptr;
};

// Values a spreadsheet takes for formulas, with the one value among them that it rightly reads
// as a number. LibreOffice evaluates "=..." in a CSV file even in quotes.
TEST_F(OfficeReadBack, FormulaLikeValuesOpenAsTextInCsvAndHtml) {
    RowsSource source;
    source.rows.push_back({text("985"),
                           text("012345678901"),
                           text("+1-1"),
                           {},
                           {},
                           text("=HYPERLINK(\"http://x\";\"y\")"),
                           text("=1+1"),
                           text("-5"),
                           {},
                           {},
                           text("@SUM(1)")});
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[5].title = QStringLiteral("=Owner");
    const QString csv = exportTo("formulas.csv", ExportFormat::Csv, source, columns);
    const QString html = exportTo("formulas.htm", ExportFormat::Html, source, columns);

    const std::vector<OfficeSheet> csvSheet = open({csv}, QStringLiteral("CSV:59,34,76,1"));
    const std::vector<OfficeSheet> htmlSheet = open({html}, QStringLiteral("HTML (StarCalc)"));
    ASSERT_EQ(csvSheet.size(), 1u);
    ASSERT_EQ(htmlSheet.size(), 1u);
    // The HTML has an empty row above the titles and one below them (the titles span two).
    struct Read {
        const char* format;
        const OfficeSheet& sheet;
        std::size_t titles, firstRow;
    };
    for (const Read& read : {Read{"CSV", csvSheet[0], 0, 1}, Read{"HTML", htmlSheet[0], 1, 3}}) {
        SCOPED_TRACE(read.format);
        const OfficeSheet& sheet = read.sheet;
        ASSERT_EQ(sheet.size(), read.firstRow + 1);
        for (const auto& row : sheet)
            for (const OfficeCell& cell : row)
                EXPECT_TRUE(cell.formula.isEmpty()) << cell.formula.toStdString();
        ASSERT_GE(sheet[read.titles].size(), 6u);
        EXPECT_EQ(sheet[read.titles][5].text, QStringLiteral("'=Owner"));
        const std::vector<OfficeCell>& row = sheet[read.firstRow];
        ASSERT_EQ(row.size(), 11u);
        // LibreOffice shows the mark that keeps the text a text.
        EXPECT_EQ(row[2].text, QStringLiteral("'+1-1"));
        EXPECT_EQ(row[5].text, QStringLiteral("'=HYPERLINK(\"http://x\";\"y\")"));
        EXPECT_EQ(row[5].type, QStringLiteral("string"));
        EXPECT_EQ(row[6].text, QStringLiteral("'=1+1"));
        EXPECT_EQ(row[10].text, QStringLiteral("'@SUM(1)"));
        EXPECT_EQ(row[7].text, QStringLiteral("-5"));
        EXPECT_EQ(row[7].type, QStringLiteral("float"));
    }
}

// LibreOffice reads SYLK in the character set of the desktop's locale: UTF-8.
TEST_F(OfficeReadBack, SylkShowsEveryCharacter) {
    RowsSource source;
    source.rows.push_back({text("985"), text("012345678901"), text("AVID "), text("01"), true,
                           text("café €5"), text("Ωmega 日本"), text("say \"hi\""),
                           QDate(2023, 4, 15), QTime(14, 30, 5), text("a;b =1+1")});
    source.rows.push_back({{},
                           {},
                           {},
                           {},
                           {},
                           text("=HYPERLINK(\"http://x\";\"y\")"),
                           text("Œuvre “quoted” – Š"),
                           text("x;;y")});
    std::vector<ExportColumn> columns = test::readingsColumns();
    columns[5].title = QStringLiteral("Propriétaire");
    const QString file = exportTo("chars.xls", ExportFormat::Sylk, source, columns);

    const std::vector<OfficeSheet> sheets = open({file}, {});
    ASSERT_EQ(sheets.size(), 1u);
    const OfficeSheet& sheet = sheets[0];
    ASSERT_EQ(sheet.size(), 3u);
    ASSERT_GE(sheet[0].size(), 6u);
    EXPECT_EQ(sheet[0][5].text, QStringLiteral("Propriétaire"));
    ASSERT_GE(sheet[1].size(), 11u);
    EXPECT_EQ(sheet[1][2].text, QStringLiteral("AVID "));
    EXPECT_EQ(sheet[1][5].text, QStringLiteral("café €5"));
    EXPECT_EQ(sheet[1][6].text, QStringLiteral("Ωmega 日本"));
    EXPECT_EQ(sheet[1][7].text, QStringLiteral("say \"hi\""));
    EXPECT_EQ(sheet[1][10].text, QStringLiteral("a;b =1+1"));
    ASSERT_GE(sheet[2].size(), 8u);
    EXPECT_EQ(sheet[2][5].text, QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"));
    EXPECT_EQ(sheet[2][5].type, QStringLiteral("string"));
    EXPECT_TRUE(sheet[2][5].formula.isEmpty());
    EXPECT_EQ(sheet[2][6].text, QStringLiteral("Œuvre “quoted” – Š"));
    EXPECT_EQ(sheet[2][7].text, QStringLiteral("x;;y"));
}

} // namespace
} // namespace px708
