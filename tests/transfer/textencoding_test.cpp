/*
 * Checks the UTF-8 check and the text conversions used for reading and writing text files. A
 * parameterised table fixes, case by case, whether bytes are valid UTF-8, and detectTextEncoding
 * must follow that verdict, choosing Windows-1252 for anything invalid. Further tests cover
 * decodeTextFile, which drops a byte-order mark and decodes each line on its own, and the
 * Windows-1252 conversions in both directions.
 */
#include "transfer/textencoding.h"

#include <gtest/gtest.h>

namespace px708 {
namespace {

// One case: name becomes the test's suffix, and valid is the expected verdict for bytes.
struct Utf8Case {
    const char* name;
    QByteArray bytes;
    bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

// detectTextEncoding must agree with isValidUtf8: valid input means UTF-8, and anything else means
// Windows-1252.
TEST_P(Utf8Validity, DecidesTheFilesCharacterSet) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(detectTextEncoding(c.bytes),
              c.valid ? TextEncoding::Utf8 : TextEncoding::Windows1252);
}

// Invalid cases cover overlong forms, a surrogate, a code point above U+10FFFF, a sequence cut
// short at the end and a lone continuation byte; the valid cases include a four-byte sequence.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Validity,
                         ::testing::Values(Utf8Case{"plain_ascii", "985;123;AVID\r\n", true},
                                           Utf8Case{"cafe_euro_in_utf8",
                                                    "caf\xC3\xA9 \xE2\x82\xAC"
                                                    "5",
                                                    true},
                                           Utf8Case{"four_byte_character", "\xF0\x9F\x90\x84",
                                                    true},
                                           Utf8Case{"cafe_in_windows_1252", "caf\xE9", false},
                                           Utf8Case{"euro_in_windows_1252",
                                                    "\x80"
                                                    "5",
                                                    false},
                                           Utf8Case{"overlong_slash", "\xC0\xAF", false},
                                           Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false},
                                           Utf8Case{"surrogate", "\xED\xA0\x80", false},
                                           Utf8Case{"above_10FFFF", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"cut_short_at_the_end", "ab\xE2\x82", false},
                                           Utf8Case{"lone_continuation_byte", "a\x80z", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// decodeTextFile must return the same text for UTF-8, for UTF-8 after a byte-order mark, and for
// the Windows-1252 bytes of that text.
TEST(TextEncoding, CafeEuroComesBackFromEitherCharacterSet) {
    const QString cafe = QStringLiteral("café €5");
    EXPECT_EQ(decodeTextFile(cafe.toUtf8()), cafe);
    EXPECT_EQ(decodeTextFile(QByteArray("\xEF\xBB\xBF") + cafe.toUtf8()), cafe)
        << "a byte-order mark is not part of the text";
    EXPECT_EQ(toWindows1252(cafe), QByteArray("caf\xE9 \x80"
                                              "5"));
    EXPECT_EQ(decodeTextFile(toWindows1252(cafe)), cafe);
}

TEST(TextEncoding, EachLineOfAFileInItsOwnCharacterSet) {
    // One line of the original's character set among lines of UTF-8 changes no other line.
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBF"
                             "caf\xC3\xA9\r\nJos\xE9 \x80"
                             "5\n\xE2\x82\xAC\r\xE9"),
              QStringLiteral("café\r\nJosé €5\n€\ré"));
    // Text made only of line breaks comes back unchanged, with each of CRLF and LF kept as
    // written.
    EXPECT_EQ(decodeTextFile("\r\n\n"), QStringLiteral("\r\n\n"));
}

TEST(TextEncoding, Windows1252KeepsEveryByteAndMarksWhatItCannotHold) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Every byte value from 0 to 255 survives the trip into a QString and back, including bytes
    // Windows-1252 assigns no character.
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
    EXPECT_EQ(fromWindows1252("\x93ok\x94 \x8A"), QStringLiteral("\u201Cok\u201D \u0160"));
    // Each character Windows-1252 cannot hold becomes one '?'.
    EXPECT_EQ(toWindows1252(QStringLiteral("日本 Ω")), QByteArray("?? ?"));
    EXPECT_EQ(toWindows1252(QStringLiteral("a\U0001F404b")), QByteArray("a?b"))
        << "a character beyond the first plane is one question mark";
}

} // namespace
} // namespace px708
