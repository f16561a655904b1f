/*
 * Decides whether an exported text gets kFormulaEscape in front, and takes that mark off again on
 * import. needsFormulaEscape marks a text that starts with the mark itself, or with a formula
 * starter unless the whole text is a plain number. withoutFormulaEscape drops exactly one leading
 * mark when the next character is one of those the export would have marked for.
 */
#include "transfer/formulaescape.h"

namespace px708 {
namespace {

bool startsFormula(QChar c) {
    switch (c.unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// An optional sign, digits, and at most one decimal point or comma followed by digits.
bool isPlainNumber(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

} // namespace

bool needsFormulaEscape(QStringView text) {
    if (text.isEmpty())
        return false;
    if (text.front() == kFormulaEscape)
        return true;
    // "-5" stays as it is, "-x" and "=A1" get the mark, and "'5" becomes "''5", which the import
    // turns back into "'5".
    return startsFormula(text.front()) && !isPlainNumber(text);
}

QStringView withoutFormulaEscape(QStringView text) {
    if (text.size() >= 2 && text[0] == kFormulaEscape &&
        (text[1] == kFormulaEscape || startsFormula(text[1])))
        return text.sliced(1);
    return text;
}

} // namespace px708
