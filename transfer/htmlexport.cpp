/*
 * Writes the export as an HTML page into ExportOutput. The head carries the title; the table head
 * holds an empty title row spanning every column and a row of column titles; the body holds one
 * row per source row. Everything is appended to out.text(), with out.written() called after the
 * head, after each row and after the closing tags, so the output is encoded and written in blocks.
 * ProgressEvery reports after each row, and finished() reports (0, 0) for a source with no rows.
 */
#include "transfer/exportoutput.h"
#include "transfer/formulaescape.h"

namespace px708::exporting {
namespace {

const QLatin1String kCrLf("\r\n");

QString colour(quint32 rgb) {
    // Keeps the low 24 bits as six upper-case hex digits, zero-padded: 0xFF00FF00 gives "00FF00",
    // and 0x0000FF gives "0000FF".
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Text as the content of an element or a quoted attribute: a value holding "<script>" shows
// as text.
void appendEscaped(QString& out, QStringView text) {
    qsizetype from = 0;
    // Runs of ordinary characters are copied as slices between the special ones, so "a<b" is
    // appended as "a", "&lt;", "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        QLatin1String entity;
        switch (text[i].unicode()) {
        case '&':
            entity = QLatin1String("&amp;");
            break;
        case '<':
            entity = QLatin1String("&lt;");
            break;
        case '>':
            entity = QLatin1String("&gt;");
            break;
        case '"':
            entity = QLatin1String("&quot;");
            break;
        default:
            // Skips the append below, so the current run keeps growing until a special character
            // or the end of the text.
            continue;
        }
        out.append(text.sliced(from, i - from));
        out.append(entity);
        from = i + 1;
    }
    out.append(text.sliced(from));
}

QString escaped(QStringView text) {
    QString out;
    appendEscaped(out, text);
    return out;
}

// A cell: escaped, without trailing blanks, every line break (CRLF, or a lone CR or LF) as
// <BR>, "'" in front of a formula's first character, and &nbsp; when nothing is left.
void appendCell(QString& out, const QString& text) {
    qsizetype end = text.size();
    // Trailing blanks, including trailing line breaks, are trimmed first. An empty or all-blank
    // cell writes "&nbsp;" and gets no escape mark.
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end == 0) {
        out.append(QLatin1String("&nbsp;"));
        return;
    }
    const QStringView value = QStringView(text).left(end);
    // The escape is judged on the trimmed text, before line breaks are converted, and the mark
    // goes ahead of the escaped content: "=1+1" is written as "'=1+1".
    if (needsFormulaEscape(value))
        out.append(kFormulaEscape);
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        appendEscaped(out, value.sliced(from, i - from));
        out.append(QLatin1String("<BR>"));
        // A CR directly followed by LF counts as one break: "a\r\nb" gives "a<BR>b", while
        // "a\n\rb" gives two <BR>.
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    appendEscaped(out, value.sliced(from));
}

} // namespace

void writeHtml(ExportOutput& out, const ExportSource& source,
               const std::vector<ExportColumn>& columns, const ExportOptions& options,
               const ExportProgressFn& progress) {
    const ExportAppearance& look = options.appearance;
    const QString style = QStringLiteral("STYLE=\"font-family: %1;font-size: %2 pt;color:#%3;\"")
                              .arg(escaped(look.fontName))
                              .arg(look.fontPoints)
                              .arg(colour(look.fontColour));
    const QString titleColour = colour(look.titleColour);
    const int columnCount = static_cast<int>(columns.size());

    QString& text = out.text();
    text += QLatin1String("<HTML>") + kCrLf + QLatin1String("<HEAD>") + kCrLf;
    text += QLatin1String("<META http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\">") +
            kCrLf;
    text +=
        QLatin1String("<TITLE>") + escaped(options.fileName) + QLatin1String("</TITLE>") + kCrLf;
    text += QLatin1String("</HEAD>") + kCrLf + QLatin1String("<BODY>") + kCrLf;
    text += QStringLiteral("<TABLE ALIGN=Center BORDER=\"1\" CELLPADDING=\"1\" CELLSPACING=\"0\" "
                           "dir=\"LTR\" BGCOLOR=#%1>")
                .arg(colour(look.gridColour)) +
            kCrLf;
    text += QLatin1String("<THEAD>") + kCrLf;
    text += QStringLiteral("<TR %1 BGCOLOR=#%2>").arg(style, titleColour) + kCrLf;
    text += QStringLiteral("<TH colspan=\"%1\" scope=\"colgroup\"></TH>").arg(columnCount) + kCrLf;
    text += QLatin1String("</TR>") + kCrLf;
    text += QStringLiteral("<TR %1 ALIGN=left>").arg(style) + kCrLf;
    for (const ExportColumn& column : columns) {
        text += QStringLiteral("<TD ALIGN=\"left\" SCOPE=\"col\" bgcolor=#%1 RowSpan=\"2\">")
                    .arg(titleColour);
        // The formula check uses the raw title. Escaping happens before "~" is replaced, so the
        // inserted <BR> is not turned into entities.
        if (needsFormulaEscape(column.title))
            text += kFormulaEscape;
        text += escaped(column.title).replace(QLatin1Char('~'), QLatin1String("<BR>"));
        text += QLatin1String("</TD>") + kCrLf;
    }
    // The empty row pairs with the RowSpan="2" of the title cells.
    text += QLatin1String("</TR>") + kCrLf + QLatin1String("<TR></TR>") + kCrLf;
    text += QLatin1String("</THEAD>") + kCrLf + QLatin1String("<TBODY>") + kCrLf;
    out.written();

    // The cell openings of odd and even rows; even rows carry the alternate shade.
    std::vector<QString> openOdd, openEven;
    for (const ExportColumn& column : columns) {
        const QString width = QString::number(column.widthPixels);
        openOdd.push_back(
            QStringLiteral("<TD NOWRAP ALIGN=\"left\" WIDTH=\"%1\" SCOPE=\"row\">").arg(width));
        openEven.push_back(QStringLiteral("<TD NOWRAP ALIGN=\"left\" BGCOLOR=#FFFFFF "
                                          "WIDTH=\"%1\" SCOPE=\"row\">")
                               .arg(width));
    }
    const QString rowOpen = QStringLiteral("<TR VALIGN=\"TOP\" %1>").arg(style) + kCrLf;
    const int rows = source.rowCount();
    ProgressEvery every(progress, rows);
    for (int r = 0; r < rows; ++r) {
        // Row index 0 is the first row, an odd one by count, so every second row (r = 1, 3, …)
        // gets the white BGCOLOR.
        const std::vector<QString>& open = (r % 2 == 0) ? openOdd : openEven;
        text.append(rowOpen);
        for (int c = 0; c < columnCount; ++c) {
            text.append(open[static_cast<std::size_t>(c)]);
            // Cells are read for every index in columns, so the source has to supply at least that
            // many columns.
            appendCell(text, source.cellText(r, c));
            text.append(QLatin1String("</TD>\r\n"));
        }
        text.append(QLatin1String("</TR>\r\n"));
        out.written();
        every.rowDone(r + 1);
    }
    // The table is closed inside the body, where it was opened.
    text += QLatin1String("</TBODY>") + kCrLf + QLatin1String("</TABLE>") + kCrLf;
    text += QLatin1String("</BODY>") + kCrLf + QLatin1String("</HTML>") + kCrLf;
    out.written();
    // Reports (0, 0) only when the source had no rows; otherwise the last rowDone already reported
    // the total.
    every.finished();
}

} // namespace px708::exporting
