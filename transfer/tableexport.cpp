/*
 * Exporting the readings table runs one path: exportReadingsTable settles the table and takes a
 * snapshot, SnapshotSource serves its cells and typed values, and exportToFile writes through a
 * QSaveFile that replaces the target only on commit. In between, writeExport hands the chosen
 * format's writer an ExportOutput. ExportOutput's encode and writeBytes, defined here, turn the
 * text the writers collect into UTF-8 and push those bytes to the device. Any failure cancels the
 * save file and comes out as a TransferError naming the file; other exceptions pass through
 * unchanged.
 */
#include "transfer/tableexport.h"

#include "store/datesettings.h"
#include "store/field.h"
#include "store/storeerror.h"
#include "store/table.h"
#include "store/tablesnapshot.h"
#include "transfer/exportoutput.h"

#include <QFileInfo>
#include <QSaveFile>

namespace px708 {

namespace exporting {

// Appends the pending text to bytes_ as UTF-8. The byte array first grows by the encoder's
// worst-case space, and is then cut back to where the encoder stopped: "Zürich", six characters,
// ends up as seven bytes.
void ExportOutput::encode() {
    if (text_.isEmpty())
        return;
    const qsizetype start = bytes_.size();
    bytes_.resize(start + utf8_.requiredSpace(text_.size()));
    char* end = utf8_.appendToBuffer(bytes_.data() + start, text_);
    bytes_.resize(end - bytes_.data());
    text_.resize(0); // keeps the buffer
}

// Sends bytes_ in as many writes as the device needs, starting each write where the last one
// stopped: 100 bytes taken as 60 and then 40.
void ExportOutput::writeBytes() {
    // A disk that fills up in the middle of a block takes part of it without an error; the
    // write of the rest then fails with the system's reason ("No space left on device").
    qsizetype done = 0;
    while (done < bytes_.size()) {
        const qint64 n = device_.write(bytes_.constData() + done, bytes_.size() - done);
        // A write of zero is treated as a failure too, since the loop would otherwise never end.
        if (n <= 0)
            throw TransferError(device_.errorString());
        done += n;
    }
    // Emptied only once every byte has been taken, so the next block starts at offset 0.
    bytes_.resize(0);
}

} // namespace exporting

namespace {

// The rows of a table's snapshot as an export source: the grid's texts, and the values by the
// fields' kinds.
class SnapshotSource : public ExportSource {
public:
    // Holds a reference only: the snapshot must live as long as the source, as the two locals in
    // exportReadingsTable do.
    explicit SnapshotSource(const TableSnapshot& snapshot) : snapshot_(snapshot) {}

    int rowCount() const override { return snapshot_.rowCount(); }
    QString cellText(int row, int column) const override {
        return snapshot_.displayText(row, column);
    }
    // Derives a typed value from the stored one by the column's kind, falling back to the field's
    // text whenever the stored value does not read as that kind.
    QVariant value(int row, int column) const override {
        const QVariant stored = snapshot_.storedValue(row, column);
        if (stored.isNull())
            return {};
        const Field& field = snapshot_.field(column);
        switch (field.kind()) {
        case FieldKind::Boolean: {
            const QString text = field.textOf(stored);
            // A Boolean is judged by its field text, so any text other than "True" or "False" goes
            // out as that text.
            if (text == QLatin1String("True"))
                return true;
            if (text == QLatin1String("False"))
                return false;
            return text;
        }
        case FieldKind::Date: {
            const QString s = stored.toString();
            // ISO is tried first, then the regional pattern through DateSettings; a text that
            // neither reads becomes the field's text, not a null value.
            QDate date = QDate::fromString(s, Qt::ISODate);
            if (!date.isValid())
                date = DateSettings::parseDate(s).value_or(QDate());
            return date.isValid() ? QVariant(date) : QVariant(field.textOf(stored));
        }
        case FieldKind::Time: {
            const QString s = stored.toString();
            QTime time = QTime::fromString(s, Qt::ISODate);
            if (!time.isValid())
                time = DateSettings::parseTime(s).value_or(QTime());
            return time.isValid() ? QVariant(time) : QVariant(field.textOf(stored));
        }
        // String and Integer columns both leave the switch and go out as the field's text, so an
        // integer is exported as text.
        case FieldKind::String:
        case FieldKind::Integer:
            break;
        }
        return field.textOf(stored);
    }

private:
    const TableSnapshot& snapshot_;
};

} // namespace

std::optional<ExportFormat> exportFormatOfItem(int item) {
    switch (item) {
    case 0:
        return ExportFormat::Csv;
    case 1:
        return ExportFormat::Html;
    case 2:
        return ExportFormat::Sylk;
    default:
        // Any item outside 0 to 2 gives no format, so the caller can refuse it.
        return std::nullopt;
    }
}

QString exportFileName(const QString& chosen, ExportFormat format) {
    switch (format) {
    case ExportFormat::Csv:
        return chosen + QStringLiteral(".csv");
    case ExportFormat::Html:
        return chosen + QStringLiteral(".htm");
    case ExportFormat::Sylk:
        return chosen + QStringLiteral(".xls");
    }
    // Reached only by a value outside the enum; the name is then returned without an extension.
    return chosen;
}

void writeExport(QIODevice& device, const ExportSource& source,
                 const std::vector<ExportColumn>& columns, const ExportOptions& options,
                 const ExportProgressFn& progress) {
    using namespace exporting;
    ExportOutput out(device);
    switch (options.format) {
    case ExportFormat::Csv:
        writeCsv(out, source, columns, options.separator, progress);
        break;
    case ExportFormat::Html:
        writeHtml(out, source, columns, options, progress);
        break;
    case ExportFormat::Sylk:
        writeSylk(out, source, columns, options.appearance, progress);
        break;
    }
    // Runs only when the writer returned normally; an exception from a writer skips it and goes to
    // the caller.
    out.flush();
}

void exportToFile(const ExportSource& source, const std::vector<ExportColumn>& columns,
                  const ExportOptions& options, const ExportProgressFn& progress) {
    const QString& name = options.fileName;
    QSaveFile file(name);
    // Unbuffered: the writers collect large blocks themselves, and every failing write then
    // reaches the file with the system's reason rather than a late flush without one.
    if (QFileInfo(name).isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The directory case is asked again so that it gets its own reason text rather than the
        // file's error string.
        const QString reason =
            QFileInfo(name).isDir() ? QStringLiteral("Is a directory") : file.errorString();
        throw TransferError(QStringLiteral("Cannot create file %1\n%2").arg(name, reason));
    }
    // Every way out of the writing cancels the save file, so the commit can no longer put the
    // temporary file in the target's place.
    try {
        writeExport(file, source, columns, options, progress);
    } catch (const TransferError& e) {
        file.cancelWriting();
        throw TransferError(QStringLiteral("Cannot write file %1\n%2").arg(name, e.text()));
    } catch (const StoreError& e) {
        file.cancelWriting();
        throw TransferError(QStringLiteral("Cannot write file %1\n%2").arg(name, e.text()));
    } catch (...) {
        file.cancelWriting();
        // Anything that is neither a TransferError nor a StoreError is rethrown unchanged, without
        // the file name.
        throw;
    }
    // The commit is what replaces the target, so a failure here still leaves the old file in
    // place.
    if (!file.commit())
        throw TransferError(
            QStringLiteral("Cannot write file %1\n%2").arg(name, file.errorString()));
}

std::vector<ExportColumn> readingsExportColumns(const Table& readings,
                                                const std::vector<int>& pixelWidths) {
    std::vector<ExportColumn> columns;
    for (int c = 0; c < readings.fieldCount(); ++c) {
        const Field& f = readings.field(c);
        const auto at = static_cast<std::size_t>(c);
        // Pixel widths are matched by position: with five fields and three widths, columns 3 and 4
        // get 0.
        columns.push_back({f.displayName(), f.kind(), f.displayWidth(),
                           at < pixelWidths.size() ? pixelWidths[at] : 0});
    }
    return columns;
}

void exportReadingsTable(Table& readings, const std::vector<int>& pixelWidths,
                         const ExportOptions& options, const ExportProgressFn& progress) {
    // Runs before the snapshot is taken, so whatever it settles in the table is in the rows
    // exported.
    readings.checkBrowseMode();
    const TableSnapshot snapshot(readings);
    const SnapshotSource source(snapshot);
    exportToFile(source, readingsExportColumns(readings, pixelWidths), options, progress);
}

} // namespace px708
