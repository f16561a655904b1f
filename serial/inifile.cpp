/*
 * Reads px708.ini into a list of section, key and value entries and answers lookups on it. read
 * checks what the path is both before and after opening it, reads the whole file, and hands the
 * bytes to parse. parse drops a byte-order mark, turns UTF-16 into UTF-8 and splits the text into
 * lines. value, intValue and entries then scan the stored entries in file order, comparing names
 * with sameIniName, while executableFolder and locateIniFile find where the file is looked for.
 */
#include "serial/inifile.h"

#include "serial/uniquefd.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace px708 {

namespace {

// Looked for only at the very start of the text; a file without a mark is taken as UTF-8 bytes.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// What the program goes on with when the file is not read, and what the operator can do.
constexpr std::string_view kDefaultsUsed =
    " The utility goes on with its default settings: a pause of 150 ms, and port n is "
    "/dev/ttyS<n-1> (no [ports] section).";

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

IniFileError notAFile(const std::filesystem::path& path, mode_t mode) {
    return IniFileError("The settings file " + path.string() + " is " + kindOf(mode) +
                        ", not a text file, and was not read." + std::string(kDefaultsUsed) +
                        " Put a text file in its place, or remove it.");
}

IniFileError unreadable(const std::filesystem::path& path, int error) {
    return IniFileError("The settings file " + path.string() +
                        " cannot be read: " + std::strerror(error) + "." +
                        std::string(kDefaultsUsed) + " Make the file readable, or remove it.");
}

// The text of a file that starts with a UTF-16 byte-order mark, as UTF-8.
std::string fromUtf16(std::string_view bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decode(encoding);
    const QString text = decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toUtf8().toStdString();
}

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

} // namespace

// Names of unequal length never match; each byte reaches tolower as unsigned char, as the C
// library requires for bytes above 127.
bool sameIniName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

IniFile IniFile::read(const std::filesystem::path& path) {
    // Looked at before it is opened: opening a FIFO would wait for a writer, and opening a
    // device may act on it (a serial line raises its modem lines).
    struct stat st {};
    // A missing file, or a path that runs through something that is not a folder, reads as no
    // settings; any other stat failure is reported.
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        throw unreadable(path, error);
    }
    if (!S_ISREG(st.st_mode))
        throw notAFile(path, st.st_mode);
    // Should the path have been replaced since, O_NONBLOCK keeps a FIFO from holding the start
    // and the opened file is looked at once more.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        // The file vanished between stat and open, so it is treated as missing, like above.
        if (error == ENOENT)
            return {};
        throw unreadable(path, error);
    }
    if (::fstat(fd.get(), &st) != 0)
        throw unreadable(path, errno);
    if (!S_ISREG(st.st_mode))
        throw notAFile(path, st.st_mode);
    std::string text;
    char buffer[4096];
    // Reads until end of file and retries when a signal interrupts read, so the file is taken
    // whole before parsing.
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            throw unreadable(path, errno);
    }
    return parse(text);
}

IniFile IniFile::parse(std::string_view text) {
    std::string decoded;
    // A UTF-8 mark is only skipped. A UTF-16 mark makes the rest be converted, with decoded owning
    // the converted bytes so that text can view them until parsing ends.
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    } else if (text.starts_with(kUtf16LeMark)) {
        decoded = fromUtf16(text.substr(kUtf16LeMark.size()), QStringConverter::Utf16LE);
        text = decoded;
    } else if (text.starts_with(kUtf16BeMark)) {
        decoded = fromUtf16(text.substr(kUtf16BeMark.size()), QStringConverter::Utf16BE);
        text = decoded;
    }
    IniFile ini;
    std::string section;
    // Each pass takes one line up to '\n'; trimmed also strips the '\r' of Windows line ends, and
    // the last line needs no newline.
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header without ']' sets the empty section name, so its keys do not join the
            // section before it; "[ Ports ]" gives "Ports".
            section = close == std::string_view::npos
                          ? std::string()
                          : std::string(trimmed(line.substr(1, close - 1)));
            continue;
        }
        // A line without '=' is ignored. Only the first '=' splits, so "a=b=c" stores key "a" with
        // value "b=c".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Duplicate keys are all kept: value returns the first, and entries returns each one.
        ini.entries_.push_back({section, std::string(trimmed(line.substr(0, eq))),
                                std::string(trimmed(line.substr(eq + 1)))});
    }
    return ini;
}

// A linear scan in file order, so the first matching entry wins.
std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    for (const Entry& e : entries_)
        if (sameIniName(e.section, section) && sameIniName(e.key, key))
            return e.value;
    return std::nullopt;
}

std::optional<int> IniFile::intValue(std::string_view section, std::string_view key) const {
    const std::optional<std::string> text = value(section, key);
    if (!text || text->empty())
        return std::nullopt;
    std::string_view digits = *text;
    // std::from_chars takes no leading '+', so one is removed first: "+150" gives 150.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int result = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // Trailing text or a number outside int fails, so "150ms" and "99999999999" both give nothing.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return result;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const Entry& e : entries_)
        if (sameIniName(e.section, section))
            result.emplace_back(e.key, e.value);
    return result;
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the working folder stands in; if that fails too, the
    // result is an empty path.
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

std::filesystem::path locateIniFile() {
    std::error_code ec;
    auto beside = executableFolder() / "px708.ini";
    // An error while testing counts as absent, and the search falls through to the configuration
    // folder.
    if (std::filesystem::exists(beside, ec))
        return beside;
    std::filesystem::path config;
    // With neither variable set, config stays empty and the result is the relative path
    // px708/px708.ini.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    return config / "px708" / "px708.ini";
}

} // namespace px708
