#include "transfer/exportoutput.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace px708::exporting {
namespace {

// The file is written in UTF-8. The two spreadsheets of Linux desktops decode SYLK text in
// ways that share only ASCII: LibreOffice reads the bytes in the character set of the desktop's
// locale (UTF-8) and knows no escape for a character (an ESC N sequence shows as it stands);
// Gnumeric reads them as ISO-8859-1 and knows the ESC N sequences (accents and a few signs, no
// euro sign). No byte sequence reads as the same accented letter, euro sign or other character
// beyond ASCII in both, so every such character is written for LibreOffice, the desktops'
// default spreadsheet, which then reads every character right; Gnumeric shows each such
// character as the ISO-8859-1 reading of its UTF-8 bytes ("Ã©" for "é"). Windows-1252, the
// original's character set, read right in neither for "€" and lost every character outside it.
// Both read the rest alike: a ";" doubled is one, quotes inside the quotes are kept as they
// are, and a C;K value in quotes is text, never a formula.
const QLatin1String kCrLf("\r\n");
constexpr qsizetype kMaxText = 255;

// A text value: cut to its first 255 characters, every line break (CRLF, or a lone CR or LF)
// a blank, every ";" doubled. The text is cut before the doubling, so a doubled ";" is never
// split into a lone one that would end the record early.
void appendSylkText(QString& out, QStringView value) {
    value = value.left(kMaxText);
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c != u';' && c != u'\r' && c != u'\n')
            continue;
        out.append(value.sliced(from, i - from));
        if (c == u';') {
            out.append(QLatin1String(";;"));
        } else {
            out.append(QLatin1Char(' '));
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        }
        from = i + 1;
    }
    out.append(value.sliced(from));
}

QString sylkText(QStringView value) {
    QString out;
    appendSylkText(out, value);
    return out;
}

// A number with up to 15 significant digits and "." as the decimal point, without an exponent
// (0.604224537037037, 0.5, 0.0000115740740740741).
QString sylkNumber(double v) {
    if (v == 0.0)
        return QStringLiteral("0");
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    QString s = QString::number(v, 'f', std::max(0, 14 - magnitude));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// The spreadsheet's serial date: days since 30 December 1899.
qint64 serialDate(QDate date) {
    return QDate(1899, 12, 30).daysTo(date);
}

double dayFraction(QTime time) {
    return time.msecsSinceStartOfDay() / 86400000.0;
}

void appendValueRecord(QString& out, const QVariant& value) {
    out.append(QLatin1String("C;K"));
    if (value.isNull()) {
        out.append(QLatin1String("\"\""));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.append(value.toBool() ? QLatin1String("\"TRUE\"") : QLatin1String("\"FALSE\""));
        return;
    case QMetaType::QDate:
        out.append(QString::number(serialDate(value.toDate())));
        return;
    case QMetaType::QTime:
        out.append(sylkNumber(dayFraction(value.toTime())));
        return;
    default:
        out.append(QLatin1Char('"'));
        appendSylkText(out, value.toString());
        out.append(QLatin1Char('"'));
        return;
    }
}

} // namespace

void writeSylk(ExportOutput& out, const ExportSource& source,
               const std::vector<ExportColumn>& columns, const ExportAppearance& appearance,
               const ExportProgressFn& progress) {
    const int columnCount = static_cast<int>(columns.size());
    const int rows = source.rowCount();
    QString& text = out.text();
    text += QLatin1String("ID;PW2W 3000;N;E") + kCrLf;

    // Format 0 is General; every date or time column adds a format of its own, numbered on.
    text += QLatin1String("P;PGeneral") + kCrLf;
    std::vector<int> formatOf(columns.size(), 0);
    int formats = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind == FieldKind::Date) {
            text += QLatin1String("P;Pm/d/yyyy") + kCrLf;
            formatOf[c] = ++formats;
        } else if (columns[c].kind == FieldKind::Time) {
            text += QLatin1String("P;Ph:mm\\ AM/PM") + kCrLf;
            formatOf[c] = ++formats;
        }
    }
    // The grid font and the title font are the same.
    text += QStringLiteral("P;F%1;M%2")
                .arg(sylkText(appearance.fontName))
                .arg(appearance.fontPoints * 20) +
            kCrLf;
    text += QStringLiteral("B;Y%1;X%2").arg(rows + 1).arg(columnCount) + kCrLf;
    text += QLatin1String("F;G;M255") + kCrLf;
    for (int c = 1; c <= columnCount; ++c)
        text += QStringLiteral("F;W%1 %1 %2")
                    .arg(c)
                    .arg(columns[static_cast<std::size_t>(c - 1)].widthChars) +
                kCrLf;
    for (int c = 1; c <= columnCount; ++c) {
        text += QStringLiteral("F;SLRTBM0;FG0L;Y1;X%1").arg(c) + kCrLf;
        // A title with "~" gives its first part only.
        const QString title = sylkText(
            columns[static_cast<std::size_t>(c - 1)].title.section(QLatin1Char('~'), 0, 0));
        if (!title.isEmpty())
            text += QLatin1String("C;K\"") + title + QLatin1Char('"') + kCrLf;
    }
    text += kCrLf;
    out.written();

    // Each cell's format record is its column's start, the row, and its column's end.
    std::vector<QString> formatStart, formatEnd;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        formatStart.push_back(formatOf[c] ? QStringLiteral("F;P%1;SLTRBM0;FG0L;Y").arg(formatOf[c])
                                          : QStringLiteral("F;SLTRBM0;FG0L;Y"));
        formatEnd.push_back(QStringLiteral(";X%1\r\n").arg(c + 1));
    }
    ProgressEvery every(progress, rows);
    for (int r = 0; r < rows; ++r) {
        const QString y = QString::number(r + 2);
        for (int c = 0; c < columnCount; ++c) {
            const auto at = static_cast<std::size_t>(c);
            text.append(formatStart[at]);
            text.append(y);
            text.append(formatEnd[at]);
            appendValueRecord(text, source.value(r, c));
            text.append(kCrLf);
        }
        out.written();
        every.rowDone(r + 1);
    }
    text.append(QLatin1Char('E'));
    out.written();
    every.finished();
}

} // namespace px708::exporting
