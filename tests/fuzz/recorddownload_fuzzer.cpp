// The download into a real readings table, fed arbitrary line sequences in command state 30:
// every stored row is the decoding of a well-formed record that was sent, every well-formed
// record that was sent is stored, in order, and every other line that is not empty, "NOK" or
// "NNO" is counted as not stored. The expectation is worked out here from the bytes, apart
// from the link: which lines are records, where a line ends, what a lost carriage return and
// the reply buffer's limit make of them.
//
// Input: the first byte gives the size of the batches the port announces (1 to 256); the rest
// is what the reader sends.

#include "link/readerlink.h"
#include "link/recordline.h"
#include "serial/comport.h"
#include "store/database.h"
#include "store/datesettings.h"
#include "store/schemas.h"
#include "store/table.h"
#include "tests/fuzz/nullview.h"
#include "transfer/tabledownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace px708;

class BatchSource : public ByteSource {
public:
    explicit BatchSource(std::string_view bytes) : bytes_(bytes) {}
    bool take(char& c) override {
        if (pos_ >= bytes_.size())
            return false;
        c = bytes_[pos_++];
        return true;
    }
    bool done() const { return pos_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool hex(std::string_view s) {
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

int number(std::string_view s, std::size_t pos) {
    return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

// The record layout, checked on its own here: hexadecimal lot, code, type and country, sixteen
// clock digits naming a date and a time that exist.
bool wellFormed(std::string_view r) {
    if (r.size() != 32 || !hex(r.substr(0, 12)) || !hex(r.substr(28, 4)))
        return false;
    for (const char c : r.substr(12, 16))
        if (c < '0' || c > '9')
            return false;
    return QDate::isValid(2000 + number(r, 12), number(r, 14), number(r, 16)) &&
           QTime::isValid(number(r, 20), number(r, 22), number(r, 24));
}

struct Expected {
    std::vector<std::string> records;
    int notStored = 0;
};

Expected expect(std::string_view stream) {
    Expected e;
    std::string buffer;
    for (const char c : stream) {
        if (c != '\r') {
            buffer.push_back(c);
            if (buffer.size() > ReaderLink::kReplyBufferLimit)
                buffer.erase(0, buffer.size() - ReaderLink::kReplyBufferLimit / 2);
        }
        if (c != '\r' && c != '\xFF')
            continue;
        std::string line;
        line.swap(buffer);
        // A line may hold several records when carriage returns were lost between them.
        while (line.size() >= 32 && wellFormed(std::string_view(line).substr(0, 32))) {
            e.records.push_back(line.substr(0, 32));
            line.erase(0, 32);
        }
        if (line == "NOK")
            buffer = line; // it stays and prefixes the next line
        else if (!line.empty() && line != "\xFF" && line != "NNO")
            ++e.notStored;
    }
    return e;
}

// A record whose numbers do not fit the table is told, not stored.
bool fits(const RecordLine& r) {
    return r.country.size() <= 3 && r.transponder.size() <= 12;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // One port, link, table and download for the whole run, as in the program, in a folder in
    // memory where there is one, so that the durable posts cost no disk. Never destroyed: the
    // store's own statics may go first at exit.
    struct World {
        World()
            : dir(QDir(QStringLiteral("/dev/shm")).exists()
                      ? QStringLiteral("/dev/shm/px708-fuzz-XXXXXX")
                      : QDir::tempPath() + QStringLiteral("/px708-fuzz-XXXXXX")),
              link(port, view) {
            port.setAutoOpen(false);
            link.setPause(std::chrono::milliseconds(0));
            DateSettings::applyAtStartUp(0, u"/");
            db.setFolder(dir.path() + QStringLiteral("/database"));
            db.connect();
            table.setFileName(QStringLiteral("1data.db"));
            table.setExclusive(true);
            table.open();
        }
        QTemporaryDir dir;
        TComPort port;
        fuzz::NullView view;
        Database db;
        Table table{db, QStringLiteral("tbld"), readingsSchema()};
        ReaderLink link;
        TableDownload download{link, table};
    };
    static World* const world = new World;
    static const std::string folder = world->dir.path().toStdString();
    static const int removedAtExit = std::atexit([] { std::filesystem::remove_all(folder); });
    (void)removedAtExit;
    Table* const table = &world->table;
    TableDownload* const download = &world->download;
    ReaderLink& link = world->link;
    if (!table->isEmpty())
        table->empty();
    world->view = fuzz::NullView();
    try {
        // State 30, the counts at 0, the buffer cleared; the send fails on the closed port.
        download->start("");
    } catch (const std::exception&) {
    }

    const std::size_t batch = static_cast<std::size_t>(data[0]) + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0; at < stream.size(); at += batch) {
        BatchSource source(stream.substr(at, batch));
        // A refusal ends a batch early; the port announces the rest again.
        while (!source.done())
            link.receive(source, static_cast<std::uint16_t>(batch));
        if (link.replyBuffer().size() > ReaderLink::kReplyBufferLimit)
            std::abort();
    }

    const Expected e = expect(stream);
    int stored = 0, cut = 0;
    for (const std::string& record : e.records) {
        const RecordLine r = decodeRecordLine(record);
        if (!fits(r)) {
            ++cut;
            continue;
        }
        if (stored >= table->recordCount())
            std::abort(); // a well-formed record was not stored
        const auto text = [&](int field) { return table->displayText(stored, field); };
        const QDate date = QDate(2000 + number(record, 12), number(record, 14), number(record, 16));
        const QTime time = QTime(number(record, 20), number(record, 22), number(record, 24));
        if (text(readings::Lot) != QString::fromLatin1(record.substr(0, 2)) ||
            text(readings::tag) != QString::fromLatin1(r.transponder) ||
            text(readings::C_Code) != QString::fromLatin1(r.country) ||
            table->storedValue(stored, readings::Date_).toDate() != date ||
            text(readings::Time_) != time.toString(QStringLiteral("HH:mm:ss")))
            std::abort(); // a row that is not the decoding of the record in its place
        ++stored;
    }
    if (table->recordCount() != stored || download->count() != stored)
        std::abort(); // a row that no well-formed record gave
    if (download->refused() != e.notStored + cut)
        std::abort(); // a line neither stored nor counted as not stored
    return 0;
}
