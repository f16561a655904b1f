// px708.ini contents of any kind: the mode settings and the port map read from them. A text in
// UTF-8 reads the same when saved in UTF-16 with its byte-order mark.

#include "link/modesettings.h"
#include "serial/inifile.h"
#include "serial/portmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace px708;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniFile ini = IniFile::parse(text);
    const ModeSettings mode = readModeSettings(ini);
    const auto ports = readPortMap(ini);

    // A text that starts with a mark of its own is read as that mark says; the others, when
    // they are UTF-8, are saved again as UTF-16 little endian with its mark.
    if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") ||
        text.starts_with("\xFE\xFF"))
        return 0;
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return 0;
    std::string wide = "\xFF\xFE";
    for (const QChar c : decoded) {
        wide += static_cast<char>(c.unicode() & 0xFF);
        wide += static_cast<char>(c.unicode() >> 8);
    }
    const IniFile again = IniFile::parse(wide);
    const ModeSettings modeAgain = readModeSettings(again);
    check(modeAgain.pause == mode.pause && modeAgain.extra == mode.extra,
          "the mode settings differ in UTF-16");
    check(readPortMap(again) == ports, "the port map differs in UTF-16");
    return 0;
}
