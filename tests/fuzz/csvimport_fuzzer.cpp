// CSV import files of any kind: the character set taken line by line, the records and their
// values, and the Windows-1252 conversion both ways. The first byte picks the separator.

#include "transfer/csvimport.h"
#include "transfer/textencoding.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

namespace {

class CheckingSink : public px708::CsvImportSink {
public:
    void append(const px708::CsvLineValues& values) override {
        // A stored line always has its tag: padded to ten, less the AVID zero.
        if (values[1].size() < 9)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace px708;
    if (size == 0)
        return 0;
    const QChar separator = *csvSeparatorOfItem(data[0] % 4);
    const QByteArrayView content(reinterpret_cast<const char*>(data) + 1,
                                 static_cast<qsizetype>(size - 1));
    CheckingSink sink;
    (void)importCsvContent(content, separator, sink);

    CsvRecordReader reader(content, separator);
    int last = 0;
    while (reader.next()) {
        if (reader.line() <= last || reader.valueCount() < 1)
            std::abort();
        last = reader.line();
        for (int i = 0; i < reader.valueCount(); ++i)
            (void)reader.value(i);
        // The record's text holds every value, quotes and all.
        if (reader.textFrom(0).size() < reader.textFrom(reader.valueCount() - 1).size())
            std::abort();
    }
    if (reader.bytesRead() != content.size())
        std::abort();

    if (toWindows1252(fromWindows1252(content)) != content)
        std::abort();
    (void)toWindows1252(decodeTextFile(content));
    return 0;
}
