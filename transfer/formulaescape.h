#pragma once
// Texts that a spreadsheet would take for a formula, kept as text in the CSV and HTML exports
// and read back by the CSV import as they were.
//
// A spreadsheet that opens a CSV or HTML file evaluates a cell that starts with "=" (LibreOffice
// does even when the value is in double quotes), and some take "+", "-", "@", a tab or a carriage
// return as the start of a formula too. A third party's "=HYPERLINK(...)" in a comment would
// become a live link. The exports write such a text with "'" in front: LibreOffice shows the "'"
// and the text, Gnumeric takes the "'" as its mark of a text and shows the text alone. A plain
// number ("-5", "+3", "-0.25") keeps its form: a spreadsheet reads it as the number it is, which
// runs nothing. A text that already starts with "'" gets one more, so that the import can take
// off exactly what the export put on.
//
// Plain functions without state; safe on any thread.

#include <QString>
#include <QStringView>

namespace px708 {

inline constexpr QChar kFormulaEscape = u'\'';

// True when the export writes text with "'" in front.
bool needsFormulaEscape(QStringView text);

// The text as the export wrote it, without the "'" it put in front: a text that starts with "'"
// followed by "=", "+", "-", "@", a tab, a carriage return or another "'" loses its first
// character. Every other text is returned whole.
QStringView withoutFormulaEscape(QStringView text);

} // namespace px708
