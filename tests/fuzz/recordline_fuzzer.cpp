// Record lines, the transponder number and the clock texts from arbitrary bytes.

#include "link/clocktext.h"
#include "link/readerlink.h"
#include "link/recordline.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace px708;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)HexToInt(line);
    (void)typeName(line.substr(0, 1));
    const RecordFault fault = recordLineFault(line);
    (void)recordFaultText(fault, line);
    if (fault == RecordFault::none) {
        const RecordLine r = decodeRecordLine(line);
        // A record always names a day and a time that exist.
        if (!r.date.isValid() || !r.time.isValid())
            std::abort();
        (void)recordDate(r, 0, u"/");
        (void)recordDate(r, 1, u"");
        (void)recordTime(r);
        (void)dumpLine(r, 0, u"\u00B7");
    }
    (void)clockDisplay(line, size % 3, line.substr(0, size % 2));
    (void)timeEntryCheck(line);
    return 0;
}
