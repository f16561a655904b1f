#pragma once
// LibreOffice as the export tests' second spreadsheet: a file opened headless, with a private
// profile, and its first sheet as LibreOffice holds it (each cell's shown text, its kind and
// its formula), read from the flat OpenDocument file LibreOffice writes of it.

#include "tests/transfer/exportsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

#include <vector>

namespace px708::test {

struct OfficeCell {
    QString text;    // as shown, its paragraphs joined by "\n"
    QString type;    // office:value-type: "string", "float", ... (empty for an empty cell)
    QString formula; // table:formula, empty for a value
};
using OfficeSheet = std::vector<std::vector<OfficeCell>>;

inline bool haveLibreOffice() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

namespace office {

// The first table of a flat OpenDocument spreadsheet, without the empty cells and rows at the
// end of its rows and of the sheet.
inline OfficeSheet readFods(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibreOffice wrote no " << path.toStdString();
        return {};
    }
    // The rest of a sheet comes as a very large repeat of empty cells or rows.
    const auto repeatOf = [&](const QXmlStreamAttributes& a, const QString& attribute) {
        return std::clamp(a.value(attribute).toInt(), 1, 64);
    };
    OfficeSheet sheet;
    QXmlStreamReader xml(&f);
    int tables = 0;
    OfficeCell cell;
    int cellRepeat = 1, rowRepeat = 1;
    int depthInCell = 0;
    bool firstParagraph = true;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"table") {
                ++tables;
            } else if (tables != 1) {
                continue;
            } else if (name == u"table-row") {
                sheet.emplace_back();
                rowRepeat =
                    repeatOf(xml.attributes(), QStringLiteral("table:number-rows-repeated"));
            } else if (name == u"table-cell" || name == u"covered-table-cell") {
                const QXmlStreamAttributes a = xml.attributes();
                cell = {{},
                        a.value(QStringLiteral("office:value-type")).toString(),
                        a.value(QStringLiteral("table:formula")).toString()};
                cellRepeat = repeatOf(a, QStringLiteral("table:number-columns-repeated"));
                depthInCell = 1;
                firstParagraph = true;
            } else if (depthInCell > 0) {
                ++depthInCell;
                if (name == u"p") {
                    if (!firstParagraph)
                        cell.text += QLatin1Char('\n');
                    firstParagraph = false;
                } else if (name == u"s") {
                    const int n = xml.attributes().value(QStringLiteral("text:c")).toInt();
                    cell.text += QString(std::max(1, n), QLatin1Char(' '));
                } else if (name == u"tab") {
                    cell.text += QLatin1Char('\t');
                } else if (name == u"line-break") {
                    cell.text += QLatin1Char('\n');
                }
            }
        } else if (xml.isCharacters() && depthInCell > 1) {
            cell.text += xml.text();
        } else if (xml.isEndElement() && tables == 1) {
            if (depthInCell > 0 && --depthInCell == 0)
                sheet.back().insert(sheet.back().end(), cellRepeat, cell);
            else if (name == u"table-row")
                for (int i = 1; i < rowRepeat; ++i)
                    sheet.push_back(sheet.back());
            else if (name == u"table")
                break;
        }
    }
    if (xml.hasError())
        ADD_FAILURE() << path.toStdString() << ": " << xml.errorString().toStdString();
    for (auto& row : sheet)
        while (!row.empty() && row.back().type.isEmpty() && row.back().text.isEmpty())
            row.pop_back();
    while (!sheet.empty() && sheet.back().empty())
        sheet.pop_back();
    return sheet;
}

} // namespace office

// Opens each file with LibreOffice through an import filter (empty: LibreOffice's own guess)
// in a desktop session of a UTF-8 locale, and returns the first sheet of each, in order.
// profile: a folder for LibreOffice's user profile, kept apart from the user's own; out: a
// folder for the files LibreOffice writes.
inline std::vector<OfficeSheet> readWithLibreOffice(const QStringList& files, const QString& filter,
                                                    const QString& profile, const QString& out) {
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile).toString()};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to") << QStringLiteral("fods")
              << QStringLiteral("--outdir") << out << files;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("soffice"), arguments);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "soffice failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    std::vector<OfficeSheet> sheets;
    for (const QString& file : files)
        sheets.push_back(office::readFods(
            QDir(out).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".fods"))));
    return sheets;
}

} // namespace px708::test
