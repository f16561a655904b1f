/*
 * TableUpload sends rows of the readings table one at a time, pacing each send on the reader's
 * acknowledgement. start checks the lot and resets the walk, picks the first row and sends it;
 * each acknowledgement then reaches recordStored through the do_download flow, which counts the
 * record and either sends the next row or finishes. The position pos_ is the upload's own, and
 * rowsRemoved keeps it in step with deletions in the table. active_ gates it all: send clears it
 * on any error, and finish clears it at the end.
 */
#include "transfer/tableupload.h"

#include "link/readerlink.h"
#include "store/schemas.h"
#include "store/table.h"
#include "transfer/textlines.h"
#include "transfer/uploadrecord.h"

namespace px708 {

TableUpload::TableUpload(ReaderLink& link, Table& readings, Clock now)
    : link_(link), readings_(readings), now_(std::move(now)) {
    link_.flows().set(Flow::do_download, [this](const std::string&) { recordStored(); });
    connect(&readings_, &Table::rowsAboutToBeRemoved, this,
            [this](int first, int last) { rowsRemoved(first, last); });
}

TableUpload::~TableUpload() {
    link_.flows().set(Flow::do_download, {});
}

// A row being inserted is not counted: ten records in Insert state give nine.
int TableUpload::storedRows() const {
    if (!readings_.isOpen())
        return 0;
    const int n = readings_.recordCount();
    return readings_.state() == Table::State::Insert ? n - 1 : n;
}

bool TableUpload::flaggedAt(int pos) const {
    const Field& flagged = readings_.field(readings::Flagged);
    // A null or unreadable value is judged by its field text too, so only "True" makes a row
    // flagged.
    return flagged.textOf(readings_.storedValue(pos, readings::Flagged)) == u"True";
}

int TableUpload::nextFlagged(int from) const {
    const int rows = storedRows();
    for (int pos = from; pos < rows; ++pos)
        if (flaggedAt(pos))
            return pos;
    return -1;
}

bool TableUpload::tableStillOurs() const {
    return readings_.isOpen() && readings_.fileName() == fileName_;
}

// Example: pos_ 7 with rows 2 to 4 removed gives 4; pos_ 3 with the same rows removed gives 1, so
// the next row, 2, is the one that was row 5.
void TableUpload::rowsRemoved(int first, int last) {
    if (!active_ || pos_ < first)
        return;
    // The row sent last is gone, or rows before it: the walk goes on from the row that now
    // stands where the next one stood.
    pos_ = pos_ > last ? pos_ - (last - first + 1) : first - 1;
}

void TableUpload::start(UploadChoice choice, const QString& lot) {
    // The lot is checked before the port, so a bad lot is reported even when no port is open.
    if (!lot.isEmpty() && !recordLot(lot))
        throw TransferError(
            QStringLiteral(
                "The lot '%1' is not two hexadecimal digits (01 to FE); nothing is sent.")
                .arg(printableText(lot)));
    // With no port, nothing is reset and no error is raised.
    if (!link_.activeport())
        return;
    link_.setState(kState);
    link_.clearReplyBuffer();
    choice_ = choice;
    lot_ = lot;
    // Kept so that tableStillOurs can tell, at each acknowledgement, whether another table has
    // been opened since.
    fileName_ = readings_.fileName();
    stored_ = 0;
    active_ = false;
    pos_ = -1;
    link_.view().setCaption("Labeldump", {});

    int first = -1;
    switch (choice) {
    case UploadChoice::All:
        // An empty table has nothing to send, and that is no error.
        first = storedRows() > 0 ? 0 : -1;
        break;
    case UploadChoice::FlaggedOnly:
        first = nextFlagged(0);
        break;
    case UploadChoice::SingleRecord:
        // The cursor's row is sent only when it is a stored row; a cursor at or past storedRows
        // sends nothing.
        first = readings_.isOpen() && readings_.recNo() < storedRows() ? readings_.recNo() : -1;
        break;
    }
    if (first < 0)
        return;
    active_ = true;
    pos_ = first;
    do_download();
}

void TableUpload::do_download() {
    send(pos_);
}

void TableUpload::send(int pos) {
    link_.view().setWaitCursor();
    link_.setState(kState);
    try {
        const UploadRow row{
            readings_.storedValue(pos, readings::C_Code), readings_.storedValue(pos, readings::tag),
            readings_.storedValue(pos, readings::Lot), readings_.storedValue(pos, readings::Date_),
            readings_.storedValue(pos, readings::Time_)};
        std::string command;
        try {
            // A field error is wrapped with the row's 1-based number, pos + 1.
            command = uploadCommand(tableUploadRecord(row, lot_, now_()));
        } catch (const UploadFieldError& e) {
            // Numbered as the grid lists the rows, so the operator can find the row and mend it.
            throw TransferError(QStringLiteral("Row %1 is not sent: %2. The upload stops here.")
                                    .arg(QString::number(pos + 1), e.text()));
        }
        link_.sendit(command);
    } catch (...) {
        active_ = false;
        link_.view().restoreCursor();
        throw;
    }
}

void TableUpload::recordStored() {
    if (!active_) {
        link_.view().restoreCursor();
        return;
    }
    ++stored_;
    link_.view().setCaption("Labeldump", std::to_string(stored_) + " records sent");
    // A single record, or a table that was closed or replaced, ends the upload after the count is
    // shown.
    if (choice_ == UploadChoice::SingleRecord || !tableStillOurs()) {
        finish();
        return;
    }
    int next = pos_ + 1;
    if (choice_ == UploadChoice::FlaggedOnly)
        next = nextFlagged(next);
    // Ends the walk past the last stored row, or when no flagged row is left (next is -1).
    if (next < 0 || next >= storedRows()) {
        finish();
        return;
    }
    pos_ = next;
    do_download();
}

void TableUpload::finish() {
    active_ = false;
    link_.view().restoreCursor();
    link_.view().setCaption("Labeldump", "Upload completed (" + std::to_string(stored_) + ")");
}

} // namespace px708
