#pragma once

// Journals beside a catalogue that SQLite rolls back at the first read, and what a recovery leaves. The
// generator is run as a process: a test program that includes this defines MAKE_CATALOGUE.

#include "support/bad_catalogues.h"
#include "support/sql_reads.h"

#include <QProcess>

namespace BadCatalogues {

// A catalogue of the generator at path (replaced): 200 records of each kind, the same for the same seed.
inline void generate(const QString& path, int seed) {
    QProcess p;
    p.start(QStringLiteral(MAKE_CATALOGUE),
            {"--per-kind", "200", "--seed", QString::number(seed), "--replace", "--quiet", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A generated catalogue at path with, beside it, the journal of another generated catalogue that a program
// left when it was killed while changing that one's notes. Rolled back into the catalogue, it damages it.
inline void withForeignJournal(const QString& path) {
    generate(path, 1);
    QTemporaryDir elsewhere;
    const QString other = QDir(elsewhere.path()).filePath("DataVQ.mdb");
    generate(other, 7);
    killedDuring(other,
                 "UPDATE Compositor SET Notas = Notas || ' more'; UPDATE Obra SET Notas = Notas || ' more'");
    ASSERT_TRUE(QFile::copy(other + "-journal", path + "-journal"));
}

// A journal header with nothing to restore whose file had two pages (of 4096 bytes, with 512-byte sectors):
// rolled back, it cuts the catalogue beside it to those two pages.
inline void withTwoPageJournal(const QString& path) {
    QByteArray journal(4096, '\0');
    const unsigned char header[28] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7, 0, 0, 0, 0, 0,  0,
                                      0,    0,    0,    0,    0,    2,    0,    0,    2, 0, 0, 0, 16, 0};
    journal.replace(0, 28, QByteArray(reinterpret_cast<const char*>(header), 28));
    writeFile(path + "-journal", journal);
}

// What a recovery keeps beside the catalogue, by name: "DataVQ.mdb before recovery <when>", then the
// journal's copy.
inline QStringList keptBeside(const QString& folder) {
    return QDir(folder).entryList({"*before recovery*"}, QDir::Files, QDir::Name);
}

} // namespace BadCatalogues
