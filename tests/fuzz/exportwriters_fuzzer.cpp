// The export writers fed arbitrary titles and cell texts, typed dates, times and flags. The
// HTML must be well formed (every tag one the writer makes, opened and closed in order, every
// "&" an entity) and every cell must read back as its text; the SYLK is read back with a small
// reader of its records, and every cell must come back as its value; the CSV is read back by
// the import's own record reader, and every title and cell must come back as its text.
//
// Input: pieces separated by 1Fh: the 11 column titles, then the cells row by row.

#include "transfer/csvimport.h"
#include "transfer/exportoutput.h"
#include "transfer/formulaescape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using namespace px708;

// The number of titles and of cells in each row; the input's pieces after the first eleven fill
// rows of this width.
constexpr int kColumns = 11;
// Pieces beyond three full rows are dropped by the input loop, so every input yields at most three
// data rows.
constexpr int kMaxRows = 3;
// These three columns get a typed value from PiecesSource::value and the matching FieldKind from
// columnsOf; every other column is plain text.
constexpr int kDateColumn = 8;
constexpr int kTimeColumn = 9;
constexpr int kFlagColumn = 4;
// The writer and the import's record reader both use this separator, so the CSV check reads the
// file back exactly as it was written.
const QChar kCsvSeparator = u';';

// Prints what failed and then aborts, so the fuzzer records the input together with a readable
// reason.
[[noreturn]] void finding(const char* what) {
    fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition)
        finding(what);
}

// Holds the cells as rows of kColumns strings. value() turns a cell's text into a typed value by
// way of its hash, so the same text gives the same value in both value() calls made for a cell.
class PiecesSource : public ExportSource {
public:
    std::vector<std::vector<QString>> cells;
    int rowCount() const override { return static_cast<int>(cells.size()); }
    QString cellText(int row, int column) const override { return cells[row][column]; }
    QVariant value(int row, int column) const override {
        const QString& text = cells[row][column];
        // An empty text gives a null QVariant, and checkSylk then expects the cell to be written
        // as "".
        if (text.isEmpty())
            return {};
        const std::size_t h = qHash(text);
        switch (column) {
        case kDateColumn:
            // The day offset ranges from -100000 to 299999 around 1899-12-30; for example, h %
            // 400000 == 100000 gives that date itself, which checkSylk expects to be written as 0.
            return QDate(1899, 12, 30).addDays(static_cast<qint64>(h % 400000) - 100000);
        case kTimeColumn:
            // Milliseconds 0 to 86399999, so the time always falls within one day.
            return QTime::fromMSecsSinceStartOfDay(static_cast<int>(h % 86400000));
        case kFlagColumn:
            return (h & 1) != 0;
        default:
            return text;
        }
    }
};

// Expects at least kColumns titles. The widths grow with the column index, so no two columns share
// the same width.
std::vector<ExportColumn> columnsOf(const std::vector<QString>& titles) {
    std::vector<ExportColumn> columns(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        columns[c].title = titles[c];
        columns[c].kind = c == kDateColumn   ? FieldKind::Date
                          : c == kTimeColumn ? FieldKind::Time
                          : c == kFlagColumn ? FieldKind::Boolean
                                             : FieldKind::String;
        // Column 0 gets 3 characters and 30 pixels, and column 10 gets 13 characters and 40
        // pixels.
        columns[c].widthChars = 3 + c;
        columns[c].widthPixels = 30 + c;
    }
    return columns;
}

// What a writer wrote, for this input. One device and one output per format serve every
// input, as writeExport would make them: the output's large buffers are made once, which keeps
// the sanitizer's allocator from mapping and unmapping them for every input.
const QByteArray& write(const PiecesSource& source, const std::vector<ExportColumn>& columns,
                        ExportFormat format) {
    // Binds each ExportOutput to its own QBuffer. The buffer is opened for writing once, when the
    // static array below is first built.
    struct Device {
        QBuffer buffer;
        exporting::ExportOutput out{buffer};
        Device() { buffer.open(QIODevice::WriteOnly); }
    };
    // Indexed by the format's integer value, with one device for each of the three formats handled
    // in the switch.
    static Device devices[3];
    Device& device = devices[static_cast<int>(format)];
    // Both the content and the position are reset; without the seek, the next write would land at
    // the old position, after a gap.
    device.buffer.buffer().resize(0);
    device.buffer.seek(0);
    ExportOptions options;
    options.format = format;
    // The name holds the characters that HTML must escape, so if the writer puts it into the page,
    // readHtml's tag and entity checks cover it.
    options.fileName = QStringLiteral("/tmp/a<b>&\"c\".htm");
    switch (format) {
    case ExportFormat::Csv:
        exporting::writeCsv(device.out, source, columns, kCsvSeparator, {});
        break;
    case ExportFormat::Html:
        exporting::writeHtml(device.out, source, columns, options, {});
        break;
    case ExportFormat::Sylk:
        exporting::writeSylk(device.out, source, columns, options.appearance, {});
        break;
    }
    // Flushing first makes sure every byte the output still holds is in the buffer before its data
    // is read.
    device.out.flush();
    // The returned reference points into a static buffer, so it stays valid only until the next
    // write in the same format.
    return device.buffer.data();
}

// ---- HTML ----

constexpr QLatin1String kPaired[] = {
    QLatin1String("HTML"),  QLatin1String("HEAD"),  QLatin1String("TITLE"), QLatin1String("BODY"),
    QLatin1String("TABLE"), QLatin1String("THEAD"), QLatin1String("TBODY"), QLatin1String("TR"),
    QLatin1String("TH"),    QLatin1String("TD")};

// Returns the index in kPaired, or -1 for a name the writer never makes; index 9, TD, is kTd.
int pairedTag(QStringView name) {
    for (int i = 0; i < int(std::size(kPaired)); ++i)
        if (name == kPaired[i])
            return i;
    return -1;
}
constexpr int kTd = 9;

// What a cell shows: its text without trailing blanks, "'" in front of a formula, each line
// break one "\n", nothing at all as a no-break space; as UTF-8 turns it (a lone surrogate
// becomes a replacement).
void shownText(const QString& text, QString& out) {
    // The round trip through UTF-8 turns a lone surrogate into U+FFFD, just as the written file
    // decodes it.
    out = QString::fromUtf8(text.toUtf8());
    qsizetype end = out.size();
    // Trailing blanks, line breaks included, are cut off: "ab \n" becomes "ab".
    while (end > 0 && out[end - 1].isSpace())
        --end;
    out.truncate(end);
    if (out.isEmpty()) {
        // A cell left empty this way reads back from "&nbsp;" as U+00A0.
        out = QChar(0xA0);
        return;
    }
    // The escape is tested after trimming, on the text that is actually shown.
    if (needsFormulaEscape(out))
        out.prepend(kFormulaEscape);
    // CRLF must be replaced before a lone CR, or "a\r\nb" would become "a\n\nb" instead of "a\nb".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Reads the document: checks its tags and entities, and hands the text of every TD, in the
// order met (titles first, then the cells row by row), to cell().
template <class CellFn> void readHtml(QStringView html, CellFn cell) {
    // Holds kPaired indices of the open tags; nesting is capped at 16, which the check before each
    // push enforces.
    int stack[16];
    int depth = 0;
    // Kept static so its storage is reused from one input to the next.
    static QString current;
    bool inTd = false;
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar ch = html[i];
        if (ch == QLatin1Char('<')) {
            // html[i] is '<', so a found '>' is always after i; a result of -1 means the tag is
            // never closed.
            const qsizetype close = html.indexOf(QLatin1Char('>'), i);
            check(close > i, "a tag is not closed");
            const QStringView tag = html.sliced(i + 1, close - i - 1);
            check(!tag.contains(QLatin1Char('<')), "a '<' inside a tag");
            check(tag.count(QLatin1Char('"')) % 2 == 0, "a quote left open in a tag");
            const bool closing = tag.startsWith(QLatin1Char('/'));
            QStringView name = tag.sliced(closing ? 1 : 0);
            // Only the part up to the first blank is the tag name; attributes are ignored apart
            // from the quote count.
            if (const qsizetype blank = name.indexOf(QLatin1Char(' ')); blank >= 0)
                name = name.left(blank);
            // Void tags are never pushed. A BR inside a cell stands for the line break that
            // shownText turns into "\n".
            if (name == QLatin1String("BR") || name == QLatin1String("META")) {
                check(!closing, "a closing void tag");
                if (inTd && name == QLatin1String("BR"))
                    current += QLatin1Char('\n');
            } else {
                const int which = pairedTag(name);
                check(which >= 0, "a tag the writer does not make");
                if (closing) {
                    // A closing tag must match the innermost open tag, as with </TD> after
                    // <TR><TD>.
                    check(depth > 0 && stack[depth - 1] == which, "tags closed out of order");
                    --depth;
                    if (which == kTd) {
                        cell(current);
                        inTd = false;
                    }
                } else {
                    // A cell may hold only text, entities and BR, so any paired tag opened inside
                    // it fails.
                    check(!inTd, "a tag opened inside a cell");
                    check(depth < 16, "tags nested too deep");
                    stack[depth++] = which;
                    if (which == kTd) {
                        inTd = true;
                        current.resize(0);
                    }
                }
            }
            i = close + 1;
            continue;
        }
        check(ch != QLatin1Char('>'), "a '>' outside a tag");
        if (ch == QLatin1Char('&')) {
            // Only these five entities are accepted; "&nbsp;" yields U+00A0, the marker for an
            // empty cell.
            static const std::pair<QLatin1String, QChar> kEntities[] = {
                {QLatin1String("&amp;"), QLatin1Char('&')},
                {QLatin1String("&lt;"), QLatin1Char('<')},
                {QLatin1String("&gt;"), QLatin1Char('>')},
                {QLatin1String("&quot;"), QLatin1Char('"')},
                {QLatin1String("&nbsp;"), QChar(0xA0)}};
            bool known = false;
            for (const auto& [entity, meaning] : kEntities) {
                // Compares against the rest of the document from the '&' onward.
                if (html.sliced(i).startsWith(entity)) {
                    if (inTd)
                        current += meaning;
                    i += entity.size();
                    known = true;
                    break;
                }
            }
            check(known, "an '&' that is no entity");
            // i has already moved past the entity, or check has aborted, so the loop cannot stall
            // on an unknown '&'.
            continue;
        }
        if (inTd)
            current += ch;
        ++i;
    }
    check(depth == 0, "tags left open at the end");
}

void checkHtml(const PiecesSource& source, const std::vector<ExportColumn>& columns,
               const std::vector<QString>& titles) {
    static QString html;
    html = QString::fromUtf8(write(source, columns, ExportFormat::Html));
    static QString expected;
    std::size_t at = 0;
    // For example, with two rows: 11 titles plus 22 cells give 33 TD elements.
    const std::size_t total = std::size_t(kColumns) * (source.cells.size() + 1);
    readHtml(html, [&](const QString& text) {
        check(at < total, "a cell too many");
        // The first kColumns TDs are the titles. They are not trimmed, and '~' in a title is
        // expected to come back as a line break.
        if (at < std::size_t(kColumns)) {
            expected = QString::fromUtf8(titles[at].toUtf8());
            if (needsFormulaEscape(expected))
                expected.prepend(kFormulaEscape);
            expected.replace(QLatin1Char('~'), QLatin1Char('\n'));
            check(text == expected, "a title does not read back");
        } else {
            // For example, at == 15 gives cell 4, which is row 0, column 4.
            const std::size_t cell = at - kColumns;
            shownText(source.cells[cell / kColumns][cell % kColumns], expected);
            check(text == expected, "a cell does not read back");
        }
        ++at;
    });
    check(at == total, "a cell is missing");
}

// ---- SYLK ----

// The records of the file, each without its CRLF; the last, "E", has none.
template <class RecordFn> void forEachRecord(QByteArrayView bytes, RecordFn record) {
    // Each LF must follow a CR, and the record passed on excludes both. A piece left without an LF
    // is passed with false; if the bytes end in CRLF, no such piece is passed at all.
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        if (nl < 0) {
            record(bytes.sliced(from), false);
            return;
        }
        check(nl > from && bytes[nl - 1] == '\r', "a record not ended by CRLF");
        record(bytes.sliced(from, nl - 1 - from), true);
        from = nl + 1;
    }
}

// A number field of an F record (Y or X), or 0.
int coordinate(QByteArrayView record, char which) {
    // Splits the record on ';' and returns the number after the first field that starts with
    // `which`; for "F;Y3;X2" and 'Y' it returns 3. The field "F" alone is skipped because it is
    // one character long.
    qsizetype from = 0;
    while (from < record.size()) {
        qsizetype semi = record.indexOf(';', from);
        if (semi < 0)
            semi = record.size();
        const QByteArrayView field = record.sliced(from, semi - from);
        if (field.size() > 1 && field[0] == which)
            return field.sliced(1).toInt();
        from = semi + 1;
    }
    return 0;
}

// Takes at most 255 characters, then turns each line break into one space (CRLF first) and wraps
// the result in quotes as UTF-8. For example, "a\r\nb" gives "\"a b\"".
void expectedText(const QString& text, QByteArray& out) {
    static QString t;
    t = text.left(255);
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.resize(0);
    out += '"';
    out += t.toUtf8();
    out += '"';
}

void checkSylk(const PiecesSource& source, const std::vector<ExportColumn>& columns,
               const std::vector<QString>& titles) {
    const QByteArray& bytes = write(source, columns, ExportFormat::Sylk);
    const int rows = static_cast<int>(source.cells.size());
    // The value record of each cell, read back with its ";;" as ";".
    static std::vector<QByteArray> values;
    static std::vector<bool> seen;
    // One row of titles plus each data row, numbered the way Y and X are numbered, starting at 1.
    values.resize(std::size_t(kColumns) * (rows + 1));
    // seen is reset for each input; stale values are left in place but are read only for cells
    // marked seen.
    seen.assign(values.size(), false);
    // The position set by the last F record applies to the C records that follow it.
    int y = 0, x = 0;
    bool blankSeen = false;
    bool ended = false;
    forEachRecord(bytes, [&](QByteArrayView record, bool withCrLf) {
        check(!ended, "a record after E");
        if (!withCrLf) {
            check(record == "E", "the last record is not E");
            ended = true;
            return;
        }
        check(!record.contains('\r'), "a line break inside a record");
        // Exactly one empty record is allowed, and after the loop exactly one is required.
        if (record.isEmpty()) {
            check(!blankSeen, "two empty records");
            blankSeen = true;
            return;
        }
        // These record types carry no cell values and are skipped.
        if (record.startsWith("ID;") || record.startsWith("P;") || record.startsWith("B;"))
            return;
        if (record.startsWith("F;")) {
            y = coordinate(record, 'Y');
            x = coordinate(record, 'X');
            return;
        }
        check(record.startsWith("C;K"), "a record of an unknown type");
        check(y >= 1 && y <= rows + 1 && x >= 1 && x <= kColumns, "a value outside the sheet");
        // For example, Y2;X3 gives 1 * 11 + 2 = 13, which is row 0, column 2 of the data.
        const std::size_t at = std::size_t(y - 1) * kColumns + (x - 1);
        check(!seen[at], "a cell written twice");
        seen[at] = true;
        // A value runs to the end of its record; ";;" in it stands for ";".
        QByteArray& value = values[at];
        value = record.sliced(3).toByteArray();
        value.replace(";;", ";");
        const QByteArrayView raw = record.sliced(3);
        // Every ';' in a value must be doubled; k skips the second one of each pair.
        for (qsizetype k = 0; k < raw.size(); ++k) {
            if (raw[k] == ';') {
                check(k + 1 < raw.size() && raw[k + 1] == ';', "a lone ';' ends a value early");
                ++k;
            }
        }
    });
    check(ended, "no E at the end");
    check(blankSeen, "no empty record after the titles");
    static QByteArray expected;
    for (int c = 0; c < kColumns; ++c) {
        // Only the part of the title before its first '~' is expected in SYLK.
        expectedText(titles[c].section(QLatin1Char('~'), 0, 0), expected);
        // A title that comes out as just the two quotes must have no record at all.
        const bool titled = expected.size() > 2;
        check(seen[c] == titled, "a title record missing or extra");
        if (titled)
            check(values[c] == expected, "a title does not read back");
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const std::size_t at = std::size_t(r + 1) * kColumns + c;
            const QByteArray& value = values[at];
            check(seen[at], "a cell without a value record");
            const QVariant v = source.value(r, c);
            if (v.isNull()) {
                check(value == "\"\"", "an empty cell not written empty");
            } else if (c == kDateColumn) {
                // Dates are expected as a day count from 1899-12-30.
                check(value == QByteArray::number(QDate(1899, 12, 30).daysTo(v.toDate())),
                      "a date does not read back");
            } else if (c == kTimeColumn) {
                bool ok = false;
                const double fraction = value.toDouble(&ok);
                // The fraction of a day: 43200000 ms gives 0.5.
                const double want = v.toTime().msecsSinceStartOfDay() / 86400000.0;
                check(ok && !value.contains('e') && !value.contains('E'),
                      "a time is not a plain number");
                check(std::fabs(fraction - want) <= 1e-14, "a time does not read back");
            } else if (c == kFlagColumn) {
                // Flags are expected as the quoted words TRUE or FALSE.
                check(value == (v.toBool() ? "\"TRUE\"" : "\"FALSE\""),
                      "a flag does not read back");
            } else {
                expectedText(v.toString(), expected);
                check(value == expected, "a text does not read back");
            }
        }
    }
}

// ---- CSV ----

void checkCsv(const PiecesSource& source, const std::vector<ExportColumn>& columns,
              const std::vector<QString>& titles) {
    const QByteArray& bytes = write(source, columns, ExportFormat::Csv);
    CsvRecordReader reader(bytes, kCsvSeparator);
    static QString expected;
    // Compares a value, with any formula escape removed, to the text after its UTF-8 round trip;
    // CSV cells are not trimmed.
    const auto readsBack = [&](const QString& text, int column) {
        expected = QString::fromUtf8(text.toUtf8());
        return withoutFormulaEscape(reader.value(column)) == expected;
    };
    check(reader.next(), "no header record");
    check(reader.line() == 1, "the header is not on line 1");
    check(reader.valueCount() == kColumns, "the header has too few or too many values");
    for (int c = 0; c < kColumns; ++c)
        check(readsBack(QString(titles[c]).replace(QLatin1Char('~'), QLatin1Char(' ')), c),
              "a title does not read back");
    for (const std::vector<QString>& row : source.cells) {
        check(reader.next(), "a row is missing");
        check(reader.valueCount() == kColumns, "a row has too few or too many values");
        for (int c = 0; c < kColumns; ++c)
            check(readsBack(row[c], c), "a cell does not read back");
    }
    // The reader must be exhausted after the header and the data rows.
    check(!reader.next(), "a record too many");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // One application object is made before the first input and serves every input.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Splits on 1Fh without copying the input first.
    const QList<QByteArray> pieces =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split('\x1f');
    std::vector<QString> titles(kColumns);
    PiecesSource source;
    // Pieces 0 to 10 are the titles; titles that are missing stay empty.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString text = QString::fromUtf8(pieces[i]);
        if (i < kColumns) {
            titles[i] = text;
            continue;
        }
        const qsizetype cell = i - kColumns;
        if (cell / kColumns >= kMaxRows)
            break;
        // A new row starts at column 0. A last row that is only partly filled keeps empty strings
        // in its remaining columns.
        if (cell % kColumns == 0)
            source.cells.emplace_back(kColumns);
        source.cells.back()[cell % kColumns] = text;
    }
    const std::vector<ExportColumn> columns = columnsOf(titles);
    // The three formats are checked in this order for each input, each one against the same source
    // and titles.
    checkHtml(source, columns, titles);
    checkSylk(source, columns, titles);
    checkCsv(source, columns, titles);
    return 0;
}
