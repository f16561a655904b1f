#include "transfer/tabledownload.h"

#include "link/readerlink.h"
#include "link/recordline.h"
#include "store/rowvalues.h"
#include "store/schemas.h"
#include "store/storeerror.h"
#include "store/table.h"

#include <exception>
#include <tuple>

namespace px708 {

namespace {
constexpr std::int32_t kTableDownloadState = 30;
// The progress label of the download, on the Data page's record panel.
constexpr std::string_view kProgressLabel = "Labeldump";

// A number the field would cut is a wrong reading: a country code above 999, or a transponder
// number of more than twelve digits (a code whose first digit was damaged). Says which, or
// nothing when both fit.
std::string valueTheTableWouldCut(const Table& table, const RecordLine& r) {
    for (const auto& [field, text, what] :
         {std::tuple{readings::C_Code, &r.country, "country code"},
          std::tuple{readings::tag, &r.transponder, "transponder number"}}) {
        const int width = table.field(field).size();
        if (static_cast<int>(text->size()) > width)
            return std::string("the ") + what + " " + *text + " is longer than the table's " +
                   std::to_string(width) + " characters";
    }
    return {};
}

std::string notStoredText(int refused) {
    if (refused == 1)
        return "1 line was not stored, see ComPort Buffer";
    return std::to_string(refused) + " lines were not stored, see ComPort Buffer";
}
} // namespace

TableDownload::TableDownload(ReaderLink& link, Table& readings) : link_(link), readings_(readings) {
    link_.flows().set(Flow::tableRecord, [this](const std::string& line) { storeRecord(line); });
    link_.flows().set(Flow::tableLineRefused,
                      [this](const std::string& line) { refuseLine(line); });
    link_.flows().set(Flow::tableDownloadCompleted, [this](const std::string&) { completed(); });
}

TableDownload::~TableDownload() {
    link_.flows().set(Flow::tableRecord, {});
    link_.flows().set(Flow::tableLineRefused, {});
    link_.flows().set(Flow::tableDownloadCompleted, {});
}

void TableDownload::start(std::string_view lot) {
    link_.view().setCaption(kProgressLabel, {});
    count_ = 0;
    refused_ = 0;
    completed_ = false;
    link_.command(kTableDownloadState, "N" + std::string(lot.substr(0, 3)));
}

void TableDownload::storeRecord(const std::string& line) {
    const RecordLine r = decodeRecordLine(line);
    // The type name without its leading blank; the code 3 has no name and stores nothing.
    const std::string type = r.typeName == "3" ? std::string() : r.typeName.substr(1);

    // Each row is durable on its own as it comes: the line brings far fewer rows a second than
    // single durable appends reach. The date and time go in as the values the record names,
    // not as text read back through the regional date pattern.
    std::string refusal;
    try {
        refusal = valueTheTableWouldCut(readings_, r);
        if (refusal.empty()) {
            RowValues row(readings_);
            row.setDate(readings::Date_, r.date);
            row.setTime(readings::Time_, r.time);
            row.setText(readings::Lot, QString::fromLatin1(r.lot));
            row.setText(readings::tag, QString::fromLatin1(r.transponder));
            row.setText(readings::C_Code, QString::fromLatin1(r.country));
            row.setText(readings::Type, QString::fromLatin1(type));
            readings_.appendRow(row);
        }
    } catch (const StoreError& e) {
        // The view takes one byte a character.
        refusal = e.text().toLatin1().toStdString();
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    if (!refusal.empty()) {
        notStored(refusal);
        return;
    }
    // Counted once stored: the count shown never includes a row that is not on disk.
    ++count_;
    showProgress();
}

void TableDownload::refuseLine(const std::string& line) {
    notStored(recordFaultText(recordLineFault(line), line));
}

void TableDownload::notStored(const std::string& reason) {
    ++refused_;
    link_.portBufferLine("Line above not stored: " + reason);
    showProgress();
}

void TableDownload::showProgress() {
    if (completed_)
        return;
    std::string text = std::to_string(count_) + " records";
    if (refused_ > 0)
        text += "; " + notStoredText(refused_);
    link_.view().setCaption(kProgressLabel, text);
}

void TableDownload::completed() {
    completed_ = true;
    std::string text = "Download completed (" + std::to_string(count_) + ")";
    if (refused_ > 0)
        text += "; " + notStoredText(refused_);
    link_.view().setCaption(kProgressLabel, text);
}

} // namespace px708
