/*
 * Splits decoded text into lines and shows control characters in a visible form for messages. It
 * also reads a whole file through decodeTextFile and turns an open or read failure into a
 * TransferError.
 */
#include "transfer/textlines.h"

#include "transfer/textencoding.h"
#include "transfer/transfererror.h"

#include <QFile>

namespace px708 {

QStringList splitLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        // A carriage return followed by a line feed counts as one line end, so "a\r\n\nb" gives
        // "a", "", "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

QString printableText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // A tab (09h) shows as "<09>". toUpper raises the hexadecimal digits, so 1Bh shows as
        // "<1B>".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString readTextFile(const QString& path) {
    QFile file(path);
    // The lambda reads errorString when it throws, so the message carries the failure of either
    // the open or the read.
    const auto unreadable = [&] {
        return TransferError(
            QStringLiteral("Cannot open file %1\n%2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    return decodeTextFile(bytes);
}

} // namespace px708
