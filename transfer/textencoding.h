#pragma once
// Character sets of the files the utility reads and writes.
//
// Text is Unicode inside the utility, and every export is written in UTF-8. Imported files are
// read line by line: a line that is valid UTF-8 as UTF-8, any other as Windows-1252 (files
// written on the original's platform, or a line of them pasted into a UTF-8 file), so that
// every file the utility itself writes comes back as it went out and one odd line does not
// change how the others read. A UTF-8 byte-order mark at the start of a file is dropped.
//
// Thread affinity: none (pure functions).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace px708 {

enum class TextEncoding { Utf8, Windows1252 };

// True when bytes is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
bool isValidUtf8(QByteArrayView bytes);

// UTF-8 when the whole of bytes (one line) is valid UTF-8, Windows-1252 otherwise.
TextEncoding detectTextEncoding(QByteArrayView bytes);

// Length of a UTF-8 byte-order mark at the start of bytes (3 or 0).
qsizetype utf8BomLength(QByteArrayView bytes);

QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Lines of text, each in its own character set; the line ends (a carriage return, a line feed
// or the pair) are kept as they are.
QString decodeLines(QByteArrayView bytes);

// A whole text file's content: decodeLines, a UTF-8 byte-order mark at the start dropped.
QString decodeTextFile(QByteArrayView bytes);

// Windows-1252: the five bytes the set leaves unassigned (81h, 8Dh, 8Fh, 90h, 9Dh) read as
// the control characters of the same number, as the platform that wrote such files reads them.
QString fromWindows1252(QByteArrayView bytes);

// Appends text in Windows-1252 (the files of the original's platform); a character outside the
// set (a surrogate pair counts as one) becomes "?".
void appendWindows1252(QByteArray& out, QStringView text);
QByteArray toWindows1252(QStringView text);

} // namespace px708
