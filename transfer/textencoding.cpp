/*
 * Converts transfer-file bytes to Unicode and back. decodeTextFile drops a leading byte-order mark
 * and passes the rest to decodeLines, which cuts the input at line ends and decodes each line on
 * its own: as UTF-8 when it passes the strict check, otherwise through the Windows-1252 table.
 * Line ends are copied unchanged. kHigh1252 serves both directions, so any byte from 80h to 9Fh
 * that is read comes back as the same byte when written.
 */
#include "transfer/textencoding.h"

#include <array>

namespace px708 {
namespace {

// 80h to 9Fh; the unassigned bytes map to the control character of the same number.
constexpr std::array<char16_t, 32> kHigh1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points below 80h and from A0h to FFh have the same number in both sets. Other code points
// are looked up in kHigh1252 by linear search, and any not found becomes '?'.
char windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHigh1252.size(); ++i)
        if (kHigh1252[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

bool isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char lowest = 0x80, highest = 0xBF; // range of the second byte
        // The lead byte fixes how many continuation bytes follow and narrows the range of the
        // second byte. After E0h the second byte must be A0h to BFh, so E0 A0 80 passes and E0 80
        // 80 fails. C0h, C1h, F5h and above, and a continuation byte in lead position, all fall to
        // the else branch.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                lowest = 0xA0; // overlong
            else if (b == 0xED)
                highest = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                lowest = 0x90; // overlong
            else if (b == 0xF4)
                highest = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // This fails when fewer than more + 1 bytes remain, so a sequence cut short by the end of
        // the input is rejected.
        if (end - p <= more)
            return false;
        if (p[1] < lowest || p[1] > highest)
            return false;
        // Bytes after the second only need the 10xxxxxx pattern.
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

TextEncoding detectTextEncoding(QByteArrayView bytes) {
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

qsizetype utf8BomLength(QByteArrayView bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

QString fromWindows1252(QByteArrayView bytes) {
    // Each byte becomes exactly one UTF-16 unit, so the string is sized once and the loop writes
    // every slot.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = (b >= 0x80 && b < 0xA0) ? kHigh1252[b - 0x80] : char16_t(b);
    }
    return text;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

QString decodeTextFile(QByteArrayView bytes) {
    return decodeLines(bytes.sliced(utf8BomLength(bytes)));
}

// Empty input gives an empty string. For "a\r\nb", the line "a" is decoded, "\r\n" is copied as
// one break, and then "b" is decoded. A Windows-1252 line therefore does not pull the lines around
// it out of UTF-8.
QString decodeLines(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        text += decodeText(line, detectTextEncoding(line));
        if (end < n) {
            const qsizetype breakEnd =
                (bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n') ? end + 2 : end + 1;
            // Line-end bytes are ASCII, so copying them as Latin-1 keeps them unchanged.
            text += QLatin1StringView(bytes.sliced(end, breakEnd - end));
            end = breakEnd;
        }
        start = end;
    }
    return text;
}

void appendWindows1252(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* p = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            *p++ = '?';
            ++i;
        } else {
            *p++ = windows1252Byte(c);
        }
    }
    out.resize(p - out.data());
}

QByteArray toWindows1252(QStringView text) {
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

} // namespace px708
