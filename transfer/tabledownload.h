#pragma once
// "Download to Database": the reader's stored readings of one lot or of all lots become rows
// of the current readings table. start() sends "N" with the lot in command state 30; the link
// then hands every record line to this object through Flow::tableRecord, every damaged line
// (neither a record, nor "NOK", nor "NNO") through Flow::tableLineRefused, and "NOK" through
// Flow::tableDownloadCompleted.
//
// Every record is its own durable post: a cable pulled or a program killed in the middle of a
// download keeps every row counted before it. The label Labeldump carries the count:
// "<n> records" while the rows come in, "Download completed (<n>)" at "NOK". A row is counted
// once its post has returned, so the count shown is never ahead of the table.
//
// A line that is not stored (a damaged line, or a record the table refuses) is counted apart
// and never stops the lines after it: the port buffer view tells why below the line, and the
// label adds "; <m> lines were not stored, see ComPort Buffer" (one line: "1 line was"), so
// that the operator can download the lot again. No dialog stops the delivery.
//
// Thread affinity: main thread only. The link and the table must outlive this object; the
// table is whichever readings table is open when a record arrives.

#include <string>
#include <string_view>

namespace px708 {

class ReaderLink;
class Table;

class TableDownload {
public:
    // Registers the three flows with the link; the destructor removes them.
    TableDownload(ReaderLink& link, Table& readings);
    ~TableDownload();
    TableDownload(const TableDownload&) = delete;
    TableDownload& operator=(const TableDownload&) = delete;

    // Button53Click after the lot edit was normalised: Labeldump emptied and both counts set
    // to 0 first (before any port check), then state 30 and "N" followed by the first three
    // characters of lot (an empty lot asks for all lots). A send error goes to the caller.
    void start(std::string_view lot);

    // The rows stored by the current download.
    int count() const { return count_; }
    // The lines of the current download that were not stored.
    int refused() const { return refused_; }

    // One record line in state 30 (its first 32 characters have the record layout): the row
    // is appended and posted, then counted and the count shown. A row the table refuses (its
    // error, a closed table) or a value its field would cut (a country code above 999, a
    // transponder number of more than 12 digits) is not stored but counted apart, and why goes
    // to the port buffer view; nothing is thrown.
    void storeRecord(const std::string& line);
    // A damaged line in state 30: counted as not stored, the fault told in the port buffer.
    void refuseLine(const std::string& line);
    // "NOK" in state 30.
    void completed();

private:
    void notStored(const std::string& reason);
    void showProgress();

    ReaderLink& link_;
    Table& readings_;
    int count_ = 0;
    int refused_ = 0;
    // "NOK" has come since the start: a line after it no longer changes the label.
    bool completed_ = false;
};

} // namespace px708
