#pragma once

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

// A PDF file read back with poppler's tools (pdfinfo, pdftotext, pdfimages).

// The output of a tool run on the file; a failure of the tool fails the test.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfInfo(const QString& file) {
    return runTool("pdfinfo", {file});
}

// The text as pdftotext lays it out, a line each, blanks run together.
inline QStringList pdfLines(const QString& file) {
    QStringList lines;
    for (const QString& l : runTool("pdftotext", {"-layout", file, "-"}).split('\n'))
        lines << l.simplified();
    return lines;
}

// The rows of pdfimages' list: two heading lines, then a row a picture.
inline QStringList pdfImageRows(const QString& file) {
    return runTool("pdfimages", {"-list", file}).trimmed().split('\n');
}
