#pragma once
// "Import CSV File" of the Data page: the records of a character-separated file become new
// rows of the current readings table.
//
// Records and values are read as spreadsheets write them. A record is one line, except where a
// quoted value holds line breaks; its values are separated by the chosen separator. A value
// that starts with a double quote is a quoted value: it runs to its closing quote, a doubled
// quote inside it is one quote, and separators and line breaks inside it belong to the value.
// A closing quote is one that stands before a separator or the line's end. Files of the
// original program quote every value without doubling the quotes inside ("say "hi""); a quoted
// value with a lone quote inside that is not followed by a separator or the line's end is read
// that way instead: within its line, up to the first quote that stands before a separator or
// the line's end, with every quote inside kept. A quote anywhere else (inside an unquoted
// value, or opening a value that is closed neither way) is an ordinary character, so a stray
// quote never joins the lines after it to its record.
//
// The first record is a header and is skipped, whatever it holds. The values of every later
// record go to the columns in the column order of the CSV export: C_Code, tag, Type, Lot,
// Flagged, Alpha, Bravo, Charly, Date_, Time_; a column is present when a separator follows its
// value. The rest of the record after the tenth separator (or the last value, when the record
// has fewer) is the Comment: taken whole when it is one quoted value, and otherwise as it
// stands in the file, further separators and quotes included, when it is at least two
// characters long. A value the export wrote with "'" in front of a formula's first character
// loses that "'" (transfer/formulaescape.h). Column 2 (tag) is padded on the left with "0" to
// ten characters; when the Type, without its blanks, is "AVID" and the padded tag is ten
// characters starting with "0" (an AVID code of nine digits), that "0" is taken off again. A
// one-character Lot gets a "0" in front. A record without column 2 and a record whose fifth
// column is exactly "Flagged" (a header repeated inside the file) are skipped. Values are not
// trimmed; each field converts its text as the store does (widths, booleans, dates in the
// short date pattern, times).
//
// Each line is read in its own character set: UTF-8 when it is valid UTF-8, Windows-1252
// otherwise. A UTF-8 byte-order mark at the start of the file is dropped.
//
// Thread affinity: main thread (the table's).

#include "transfer/textencoding.h"
#include "transfer/transfererror.h"

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace px708 {

class Table;

inline constexpr const char* kNoCsvSeparatorText = "You must select a CSV separator!";

// The separator of an item of the radio group "CSV Separator" (rgsep): 0 ";", 1 ":", 2 ",",
// 3 the tab character; none for no selection (-1) or any other index.
std::optional<QChar> csvSeparatorOfItem(int item);

// The values of one imported record, by readings field (store/schemas.h readings::C_Code ...).
using CsvLineValues = std::array<QString, 11>;

// The records of a file's content and their values, as described above.
class CsvRecordReader {
public:
    // separator: an ASCII character. The content must outlive the reader.
    CsvRecordReader(QByteArrayView content, QChar separator);
    // A temporary would be gone before the first record is read.
    CsvRecordReader(QByteArray&& content, QChar separator) = delete;

    // Reads the next record; false at the end of the content.
    bool next();
    qsizetype bytesRead() const { return pos_; }

    // Of the record read last:
    // the line it starts on (from 1);
    int line() const { return line_; }
    // UTF-8 when the whole record is valid UTF-8, else each of its lines in its own set;
    TextEncoding encoding() const { return encoding_; }
    int valueCount() const { return static_cast<int>(values_.size()); }
    // a value without its quotes (a doubled quote in a quoted value as one);
    QString value(int i) const;
    // whether the value was written in quotes;
    bool quoted(int i) const;
    // the record's text from the start of value i to its end, as the file holds it.
    QString textFrom(int i) const;

private:
    enum class Quoting { None, Doubled, Kept };
    struct Value {
        qsizetype begin; // the opening quote of a quoted value
        qsizetype end;   // one past its closing quote
        Quoting quoting;
    };
    qsizetype valueEnd(qsizetype from) const;
    QString decoded(qsizetype begin, qsizetype end) const;

    QByteArrayView content_;
    char separator_;
    qsizetype pos_ = 0;
    int nextLine_ = 1;
    int line_ = 0;
    qsizetype recordEnd_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<Value> values_;
};

// The row a record makes, by the column rules above; none when the record is skipped.
std::optional<CsvLineValues> csvImportRow(const CsvRecordReader& record);

// Receives the rows of an import, in file order.
class CsvImportSink {
public:
    // Stores one row. Raises StoreError (a value a field cannot take, a row the store refuses).
    virtual void append(const CsvLineValues& values) = 0;

protected:
    ~CsvImportSink() = default;
};

struct CsvImportProgress {
    qint64 bytesRead = 0;
    qint64 bytesTotal = 0;
    int rowsStored = 0;
};
using CsvImportProgressFn = std::function<void(const CsvImportProgress&)>;

// A line that could not be stored: "Line <n>: <the store's text>".
class CsvLineError : public TransferError {
public:
    CsvLineError(int line, const QString& reason, int rowsStored)
        : TransferError(QStringLiteral("Line %1: %2").arg(line).arg(reason)), line_(line),
          reason_(reason), rowsStored_(rowsStored) {}
    int line() const { return line_; }
    const QString& reason() const { return reason_; }
    // Rows stored before the failing line.
    int rowsStored() const { return rowsStored_; }

private:
    int line_;
    QString reason_;
    int rowsStored_;
};

// How often, in lines, an import or export reports its progress.
inline constexpr int kTransferProgressLines = 512;

// Imports the lines of content after the first into sink. Returns the number of rows stored.
// A StoreError from the sink ends the import with CsvLineError; the rows before stay with the
// sink. progress runs every kTransferProgressLines lines and at the end.
int importCsvContent(QByteArrayView content, QChar separator, CsvImportSink& sink,
                     const CsvImportProgressFn& progress = {});

// Imports a file into the readings table through the store's bulk path: one operation, the
// views told of the new rows at intervals and at the end, the cursor left on the last new row.
// Returns the number of rows stored. Raises TransferError naming the file when it cannot be
// read ("Cannot open file <name>" and the system's reason) and when a line cannot be stored
// (the file, "Line <n>: <the store's text>", and how many rows before it were stored: those
// stay in the table); DatabaseError when the table cannot take the operation at all.
int importCsvFile(Table& readings, const QString& path, QChar separator,
                  const CsvImportProgressFn& progress = {});

} // namespace px708
