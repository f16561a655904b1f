#include "transfer/csvimport.h"

#include "store/bulkappend.h"
#include "store/rowvalues.h"
#include "store/schemas.h"
#include "store/storeerror.h"
#include "transfer/formulaescape.h"

#include <QFile>

#include <algorithm>

namespace px708 {
namespace {

constexpr int kColumns = 10;
constexpr qsizetype kTagPadding = 10;

// The order in which a line's values are given to their fields: the first value a field
// cannot take is the one reported.
constexpr std::array<int, 11> kAssignOrder{readings::tag,   readings::Type,    readings::C_Code,
                                           readings::Lot,   readings::Flagged, readings::Alpha,
                                           readings::Bravo, readings::Charly,  readings::Date_,
                                           readings::Time_, readings::Comment};

class BulkSink : public CsvImportSink {
public:
    explicit BulkSink(BulkAppend& bulk) : bulk_(bulk), row_(bulk.newRow()) {}
    void append(const CsvLineValues& values) override {
        row_.clear();
        for (const int field : kAssignOrder)
            row_.setText(field, values[static_cast<std::size_t>(field)]);
        bulk_.append(row_);
    }

private:
    BulkAppend& bulk_;
    RowValues row_;
};

QString rowsBefore(int rows) {
    if (rows == 0)
        return QStringLiteral("No row was imported.");
    if (rows == 1)
        return QStringLiteral("The row before it was imported and stays in the table.");
    return QStringLiteral("The %L1 rows before it were imported and stay in the table.").arg(rows);
}

} // namespace

std::optional<QChar> csvSeparatorOfItem(int item) {
    switch (item) {
    case 0:
        return QLatin1Char(';');
    case 1:
        return QLatin1Char(':');
    case 2:
        return QLatin1Char(',');
    case 3:
        return QLatin1Char('\t');
    default:
        return std::nullopt;
    }
}

CsvRecordReader::CsvRecordReader(QByteArrayView content, QChar separator)
    : content_(content), separator_(separator.toLatin1()), pos_(utf8BomLength(content)) {}

qsizetype CsvRecordReader::valueEnd(qsizetype from) const {
    const char* d = content_.data();
    const qsizetype n = content_.size();
    while (from < n && d[from] != separator_ && d[from] != '\r' && d[from] != '\n')
        ++from;
    return from;
}

bool CsvRecordReader::next() {
    const char* d = content_.data();
    const qsizetype n = content_.size();
    if (pos_ >= n)
        return false;
    const auto isLineEnd = [&](qsizetype i) { return i >= n || d[i] == '\r' || d[i] == '\n'; };
    // A quote that can close a value: the last thing before a separator or the line's end.
    const auto closes = [&](qsizetype quote) {
        return isLineEnd(quote + 1) || d[quote + 1] == separator_;
    };

    values_.clear();
    line_ = nextLine_;
    int lineBreaks = 0;
    qsizetype p = pos_;
    for (;;) {
        Value v{p, 0, Quoting::None};
        if (p < n && d[p] == '"') {
            // As spreadsheets write it: "" is one quote, and the value may hold line breaks.
            int breaks = 0;
            qsizetype q = p + 1;
            bool closed = false;
            while (q < n) {
                if (d[q] == '"') {
                    if (q + 1 < n && d[q + 1] == '"') {
                        q += 2;
                        continue;
                    }
                    closed = closes(q);
                    break;
                }
                if (d[q] == '\r' || d[q] == '\n') {
                    ++breaks;
                    if (d[q] == '\r' && q + 1 < n && d[q + 1] == '\n')
                        ++q;
                }
                ++q;
            }
            if (closed) {
                v = {p, q + 1, Quoting::Doubled};
                lineBreaks += breaks;
            } else {
                // The original's form (quotes inside not doubled) or a stray quote: within the
                // line, up to the first quote before a separator or the line's end; without
                // one, the quote is an ordinary character of an unquoted value.
                q = p + 1;
                while (!isLineEnd(q) && !(d[q] == '"' && closes(q)))
                    ++q;
                v = isLineEnd(q) ? Value{p, valueEnd(p), Quoting::None}
                                 : Value{p, q + 1, Quoting::Kept};
            }
        } else {
            v.end = valueEnd(p);
        }
        values_.push_back(v);
        p = v.end;
        if (p < n && d[p] == separator_) {
            ++p;
            continue;
        }
        break;
    }
    recordEnd_ = p;
    encoding_ = detectTextEncoding(content_.sliced(pos_, recordEnd_ - pos_));
    if (p < n)
        p += (d[p] == '\r' && p + 1 < n && d[p + 1] == '\n') ? 2 : 1;
    pos_ = p;
    nextLine_ = line_ + 1 + lineBreaks;
    return true;
}

QString CsvRecordReader::decoded(qsizetype begin, qsizetype end) const {
    const QByteArrayView bytes = content_.sliced(begin, end - begin);
    // A record of several lines (line breaks inside quotes) that is not UTF-8 as a whole may
    // still hold lines that are.
    return encoding_ == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : decodeLines(bytes);
}

QString CsvRecordReader::value(int i) const {
    const Value& v = values_.at(static_cast<std::size_t>(i));
    switch (v.quoting) {
    case Quoting::None:
        return decoded(v.begin, v.end);
    case Quoting::Doubled: {
        QString text = decoded(v.begin + 1, v.end - 1);
        // Inside a value read this way every quote is one of a pair.
        text.replace(QLatin1String("\"\""), QLatin1String("\""));
        return text;
    }
    case Quoting::Kept:
        return decoded(v.begin + 1, v.end - 1);
    }
    return {};
}

bool CsvRecordReader::quoted(int i) const {
    return values_.at(static_cast<std::size_t>(i)).quoting != Quoting::None;
}

QString CsvRecordReader::textFrom(int i) const {
    return decoded(values_.at(static_cast<std::size_t>(i)).begin, recordEnd_);
}

std::optional<CsvLineValues> csvImportRow(const CsvRecordReader& record) {
    CsvLineValues values;
    // A value is a column when a separator follows it; what follows the last column is the
    // comment.
    const int count = record.valueCount();
    const int columns = std::min(count - 1, kColumns);
    for (int c = 0; c < columns; ++c)
        values[static_cast<std::size_t>(c)] = withoutFormulaEscape(record.value(c)).toString();

    QString& comment = values[readings::Comment];
    if (count - columns == 1) {
        comment = record.value(columns);
        if (!record.quoted(columns) && comment.size() < 2)
            comment.clear();
        else
            comment = withoutFormulaEscape(comment).toString();
    } else {
        comment = record.textFrom(columns);
        if (comment.size() < 2)
            comment.clear();
    }

    QString& tag = values[readings::tag];
    if (columns > readings::tag && tag.size() < kTagPadding)
        tag.prepend(QString(kTagPadding - tag.size(), QLatin1Char('0')));
    QString& lot = values[readings::Lot];
    if (lot.size() == 1)
        lot.prepend(QLatin1Char('0'));

    if (tag.size() <= 6 || values[readings::Flagged] == QLatin1String("Flagged"))
        return std::nullopt;
    // The reader pads an AVID code of nine digits with a "0" in front, and the download stores
    // the type with a blank after it ("AVID "). A longer tag (a code with its country, turned
    // decimal) has no such "0" and is kept whole.
    if (values[readings::Type].trimmed() == QLatin1String("AVID") && tag.size() == kTagPadding &&
        tag.front() == QLatin1Char('0'))
        tag.remove(0, 1);
    return values;
}

int importCsvContent(QByteArrayView content, QChar separator, CsvImportSink& sink,
                     const CsvImportProgressFn& progress) {
    CsvRecordReader reader(content, separator);
    CsvImportProgress state;
    state.bytesTotal = content.size();
    const auto report = [&] {
        if (progress) {
            state.bytesRead = reader.bytesRead();
            progress(state);
        }
    };
    if (!reader.next()) { // the header
        report();
        return 0;
    }
    int sinceReport = 0;
    while (reader.next()) {
        if (const std::optional<CsvLineValues> values = csvImportRow(reader)) {
            try {
                sink.append(*values);
            } catch (const StoreError& e) {
                throw CsvLineError(reader.line(), e.text(), state.rowsStored);
            }
            ++state.rowsStored;
        }
        if (++sinceReport == kTransferProgressLines) {
            sinceReport = 0;
            report();
        }
    }
    report();
    return state.rowsStored;
}

int importCsvFile(Table& readings, const QString& path, QChar separator,
                  const CsvImportProgressFn& progress) {
    QFile file(path);
    const auto unreadable = [&] {
        return TransferError(
            QStringLiteral("Cannot open file %1\n%2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    file.close();

    BulkAppend bulk(readings);
    BulkSink sink(bulk);
    // What is said of the rows before the failure counts the rows the table holds once the
    // operation has ended: when the engine gave the operation up (a full disk), none is left.
    const auto failed = [&](const QString& reason) {
        return TransferError(
            QStringLiteral("%1\n%2\n%3").arg(path, reason, rowsBefore(bulk.appended())));
    };
    int stored = 0;
    try {
        stored = importCsvContent(content, separator, sink, progress);
    } catch (const CsvLineError& e) {
        // The rows before the failing line stay: they are committed before the error is told.
        try {
            bulk.finish();
        } catch (const StoreError& commit) {
            throw failed(commit.text());
        }
        throw failed(e.text());
    }
    try {
        bulk.finish();
    } catch (const StoreError& e) {
        throw failed(e.text());
    }
    return stored;
}

} // namespace px708
