/*
 * Checks that a settings file is read once into an IniFile, and that readModeSettings and
 * readPortMap both take their values from that one reading. The first suite writes each case's
 * content to its own file under gtest's TempDir, or writes no file, and compares the pause, extra
 * and port map. The defaults it expects are 150 ms, 0 and an empty map. A second suite writes the
 * same settings as UTF-8 with and without a byte-order mark and as UTF-16 in both byte orders. The
 * last tests turn the path into a FIFO, a folder, a device link or a self-link and expect
 * IniFile::read to throw IniFileError with an exact message.
 */
#include "link/modesettings.h"
#include "serial/inifile.h"
#include "serial/portmap.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// One table row: the file content to write and the pause, extra and port map that both readers
// must then return.
struct IniCase {
    const char* name;
    const char* content; // nullptr: no file at all
    std::chrono::milliseconds pause;
    int extra;
    // Port number taken from a COMn key, mapped to the path given as its value.
    std::map<int, std::string> ports;
};

// Holds no state; every row comes from the INSTANTIATE_TEST_SUITE_P below.
class IniFileTest : public testing::TestWithParam<IniCase> {};

// The mode settings and the port map come from one reading of the file, so names match alike.
TEST_P(IniFileTest, ModeSettingsAndPortsFromOneReading) {
    const IniCase& c = GetParam();
    // The row name goes into the file name so rows never share a file; for example, the row
    // EmptyFile uses px708-EmptyFile.ini.
    const std::filesystem::path ini =
        std::filesystem::path(testing::TempDir()) / (std::string("px708-") + c.name + ".ini");
    // Clears any file left from an earlier run so that the NoFile row really finds nothing;
    // removing a missing file is not an error.
    std::filesystem::remove(ini);
    // A null content leaves no file, while "" creates a zero-byte file, so NoFile and EmptyFile
    // test different paths and both end in defaults.
    if (c.content)
        std::ofstream(ini) << c.content;
    // One read feeds both readers below, so a section or key name that one reader matches is
    // matched by the other in the same way.
    const px708::IniFile file = px708::IniFile::read(ini);
    const px708::ModeSettings settings = px708::readModeSettings(file);
    EXPECT_EQ(settings.pause, c.pause);
    EXPECT_EQ(settings.extra, c.extra);
    EXPECT_EQ(px708::readPortMap(file), c.ports);
}

// In the NamesIgnoreCase and BlanksAroundValues rows, [MODE], Pause and com3 match regardless of
// case, and blanks around names and values are trimmed along with the \r of CRLF. "1x" and an
// empty value give the default. Among COM, COM0, COMx, COM-1, LPT1 and a repeated COM12, only
// COM12 yields a port, and it keeps its first value "/f". Lines starting with ; or # are skipped
// even before any section.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniFileTest,
    testing::Values(
        IniCase{"NoFile", nullptr, 150ms, 0, {}}, IniCase{"EmptyFile", "", 150ms, 0, {}},
        IniCase{"BothKeys", "[mode]\npause=40\nextra=1\n", 40ms, 1, {}},
        IniCase{"OtherSectionIgnored", "[other]\npause=40\nextra=1\n[mode]\n", 150ms, 0, {}},
        IniCase{"NamesIgnoreCase",
                "[MODE]\nPause=40\nEXTRA=1\n[Ports]\ncom3=/dev/ttyUSB0\n",
                40ms,
                1,
                {{3, "/dev/ttyUSB0"}}},
        IniCase{"BlanksAroundValues",
                "[ mode ]\r\n pause = 40 \r\nextra= 2\r\n[ports]\r\nCOM2 = "
                "/dev/x \r\n",
                40ms,
                2,
                {{2, "/dev/x"}}},
        IniCase{"NotAnIntegerGivesDefault", "[mode]\npause=fast\nextra=1x\n", 150ms, 0, {}},
        IniCase{"EmptyValueGivesDefault", "[mode]\npause=\nextra=\n", 150ms, 0, {}},
        IniCase{"PortsSectionBesideMode",
                "[ports]\nCOM1=/dev/pts/9\n[mode]\npause=5\n",
                5ms,
                0,
                {{1, "/dev/pts/9"}}},
        IniCase{"PortKeysThatNameNoPort",
                "[ports]\nCOM=/a\nCOM0=/b\nCOMx=/c\nCOM-1=/d\nLPT1=/e\nCOM12=/f\nCOM12=/g\n",
                150ms,
                0,
                {{12, "/f"}}},
        IniCase{"CommentsSkipped", "; pause=1\n[mode]\n# extra=1\npause=7\n", 7ms, 0, {}}),
    [](const testing::TestParamInfo<IniCase>& row) { return std::string(row.param.name); });

// The same settings in the encodings a Windows editor saves: what the mark stands for is read,
// and a value outside ASCII reaches the program as UTF-8.
struct EncodingCase {
    const char* name;
    std::string bytes;
};

// gtest calls this to name the row in failure output instead of dumping the struct's bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

// The text in UTF-16 with its byte-order mark; text is ASCII or UTF-8 of the Basic Plane.
std::string utf16(std::string_view text, bool bigEndian) {
    // QString converts the UTF-8 text into UTF-16 code units; within the Basic Plane each
    // character becomes one unit.
    const std::u16string units =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
    // The byte-order mark comes first, in the same order as the units that follow.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        // Each unit is split into bytes; 'C' (0x0043) becomes 0x43 0x00 in little-endian order and
        // 0x00 0x43 in big-endian order.
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The lines end in CRLF, and the COM2 value contains a non-ASCII UTF-8 sequence, so a wrong
// decoding shows up in a port path.
constexpr std::string_view kSettings =
    "[mode]\r\npause=40\r\nextra=1\r\n[ports]\r\nCOM1=/dev/pts/9\r\n"
    "COM2=/dev/serial/by-id/usb-Z\xC3\xA9lmar\r\n";

class IniEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncoding, SectionsAreFoundBehindTheByteOrderMark) {
    // All four rows use one file name; the trunc below overwrites whatever the previous row left.
    const std::filesystem::path ini =
        std::filesystem::path(testing::TempDir()) / "px708-encoding.ini";
    // Binary mode writes the bytes exactly as given, so the mark and the UTF-16 zero bytes reach
    // the file unchanged.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << GetParam().bytes;
    const px708::IniFile file = px708::IniFile::read(ini);
    EXPECT_EQ(px708::readModeSettings(file).pause, 40ms);
    EXPECT_EQ(px708::readModeSettings(file).extra, 1);
    // Whatever the file's encoding, the non-ASCII value must come back as the same UTF-8 bytes
    // that kSettings holds.
    EXPECT_EQ(px708::readPortMap(file),
              (std::map<int, std::string>{{1, "/dev/pts/9"},
                                          {2, "/dev/serial/by-id/usb-Z\xC3\xA9lmar"}}));
}

INSTANTIATE_TEST_SUITE_P(Ini, IniEncoding,
                         testing::Values(EncodingCase{"Utf8", std::string(kSettings)},
                                         EncodingCase{"Utf8WithMark",
                                                      "\xEF\xBB\xBF" + std::string(kSettings)},
                                         EncodingCase{"Utf16LittleEndian", utf16(kSettings, false)},
                                         EncodingCase{"Utf16BigEndian", utf16(kSettings, true)}),
                         [](const auto& row) { return std::string(row.param.name); });

// A px708.ini that is there but no file to read is refused at once with what it is, the path
// and the remedy; the start neither waits on it nor opens a device.
struct NotAFileCase {
    const char* name;
    // Creates the non-file object at the given path; each row makes a different kind.
    std::function<void(const std::filesystem::path&)> make;
    // The word the error message must use for that object, such as "a folder".
    const char* kind;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.name;
}

class IniNotAFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(IniNotAFile, IsRefusedWithWhatItIsAndWhatToDo) {
    const NotAFileCase& c = GetParam();
    const std::filesystem::path ini =
        std::filesystem::path(testing::TempDir()) / (std::string("px708-") + c.name + ".ini");
    // Clears the path first, because mkfifo fails and create_symlink throws when something already
    // exists there.
    std::filesystem::remove_all(ini);
    c.make(ini);
    try {
        // Must throw; if read returns, the next line records the failure.
        px708::IniFile::read(ini);
        ADD_FAILURE() << "read " << ini;
    } catch (const px708::IniFileError& e) {
        // The whole message is compared: what the object is, the path, the defaults the utility
        // falls back to, and the remedy.
        EXPECT_EQ(std::string(e.what()),
                  "The settings file " + ini.string() + " is " + c.kind +
                      ", not a text file, and was not read. The utility goes on with its default "
                      "settings: a pause of 150 ms, and port n is /dev/ttyS<n-1> (no [ports] "
                      "section). Put a text file in its place, or remove it.");
    }
    // Removes the FIFO, folder or link so TempDir holds nothing that later runs would trip over.
    std::filesystem::remove_all(ini);
}

// The LinkToADevice row is reported as "a device", so the link is followed and the kind of its
// target is judged.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniNotAFile,
    testing::Values(
        // Nobody writes into it: an open that waited would hold the test to its time-out.
        NotAFileCase{
            "Fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
            "a FIFO"},
        NotAFileCase{"Folder",
                     [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                     "a folder"},
        NotAFileCase{
            "LinkToADevice",
            [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
            "a device"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IniUnreadable, SaysWhyAndWhatToDo) {
    // A link to itself cannot be followed, whoever runs the test.
    const std::filesystem::path ini = std::filesystem::path(testing::TempDir()) / "px708-loop.ini";
    std::filesystem::remove(ini);
    // The target is the link's own file name, relative to its folder, so resolving it leads back
    // to itself.
    std::filesystem::create_symlink(ini.filename(), ini);
    try {
        px708::IniFile::read(ini);
        ADD_FAILURE() << "read " << ini;
    } catch (const px708::IniFileError& e) {
        // Here the message carries the system's error text and a different remedy, "Make the file
        // readable", from the not-a-file case.
        EXPECT_EQ(std::string(e.what()),
                  "The settings file " + ini.string() +
                      " cannot be read: Too many levels of symbolic links. The utility goes on "
                      "with its default settings: a pause of 150 ms, and port n is "
                      "/dev/ttyS<n-1> (no [ports] section). Make the file readable, or remove "
                      "it.");
    }
    std::filesystem::remove(ini);
}

} // namespace
