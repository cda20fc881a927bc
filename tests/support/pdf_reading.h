#pragma once

#include "support/hang_watch.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>

// A PDF file read back with poppler's tools (pdfinfo, pdftotext, pdfimages).

// The output of a tool run on the file; a failure of the tool fails the test.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(HangWatchMs)) << program.toStdString();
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

// The drawing operators of every page, the compressed streams of the file inflated.
inline QByteArray pdfPageContents(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray pdf = f.readAll();
    QByteArray contents;
    static const QRegularExpression stream(QStringLiteral("/FlateDecode[^>]*>>\\s*stream\\r?\\n"));
    for (auto it = stream.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        const qsizetype start = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endstream", start);
        // qUncompress takes the inflated size first; a generous guess grows as needed.
        QByteArray zipped(4, '\0');
        qToBigEndian<quint32>(1 << 20, zipped.data());
        contents += qUncompress(zipped + pdf.mid(start, end - start));
    }
    return contents;
}
