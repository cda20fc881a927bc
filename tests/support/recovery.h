#pragma once

// Journals beside a catalogue that SQLite rolls back at the first read, and what a recovery leaves. The
// generator is run as a process: a test program that includes this defines MAKE_CATALOGUE.

#include "data/database.h"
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

// A journal beside the catalogue of nothing but a header, 4096 bytes long, with the given numbers.
inline void writeJournalHeader(const QString& catalogue, quint32 pages, quint32 sector, quint32 pageSize,
                               bool engineMagic = true) {
    QByteArray journal(4096, '\0');
    const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    for (int i = 0; i < 8; ++i)
        journal[i] = static_cast<char>(engineMagic ? magic[i] : 0x41 + i);
    auto put = [&](int at, quint32 n) {
        for (int i = 0; i < 4; ++i)
            journal[at + i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
    };
    put(16, pages);
    put(20, sector);
    put(24, pageSize);
    writeFile(catalogue + "-journal", journal);
}

// A catalogue of the generator with a journal beside it: the catalogue's own (a save cut short) or another
// catalogue's (it damages this one).
struct JournalCase {
    const char* name;
    std::function<void(const QString& path)> make;
    bool foreign; // dealt with, the catalogue stays as it was and the journal is set aside
};
inline const std::vector<JournalCase>& journalCases() {
    static const std::vector<JournalCase> cases = {
        {"the catalogue's own, a save cut short",
         [](const QString& p) {
             generate(p, 1);
             killedDuring(p,
                          "UPDATE Compositor SET Notas = Notas || ' more'; UPDATE Obra SET Notas = Notas || "
                          "' more'");
         },
         false},
        {"another catalogue's", [](const QString& p) { withForeignJournal(p); }, true},
        // Undone, it changes nothing: the catalogue's own, whatever the bytes cannot tell.
        {"one holding no pages, of the catalogue's own page count",
         [](const QString& p) {
             generate(p, 1);
             writeJournalHeader(p, valueInFile(p, "PRAGMA page_count").toUInt(), 512, 4096);
         },
         false},
    };
    return cases;
}

// The catalogue the engine makes of the catalogue at path and its journal, undone in a folder of the test's
// own: what a recovery must give.
inline QByteArray undoneElsewhere(const QString& path) {
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath("DataVQ.mdb");
    QFile::copy(path, copy);
    QFile::copy(path + "-journal", copy + "-journal");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(QFileInfo::exists(copy + "-journal"));
    return fileHash(copy);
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

inline QByteArray bigEndian32(quint32 n) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
    return out;
}

// A page a journal gives back: its number, its bytes, and the engine's check sum of them (the nonce, 0
// here, and every 200th byte from the page's end).
struct JournalRecord {
    quint32 page;
    QByteArray bytes;
};
// A journal beside the file at path, made by hand as a program would leave it (512-byte sectors): the
// given original page count and page size, and the records.
inline void writeJournal(const QString& path, quint32 originalPages, int pageSize,
                         const std::vector<JournalRecord>& records) {
    QByteArray journal = QByteArray::fromHex("d9d505f920a163d7") +
                         bigEndian32(static_cast<quint32>(records.size())) + bigEndian32(0) +
                         bigEndian32(originalPages) + bigEndian32(512) +
                         bigEndian32(static_cast<quint32>(pageSize));
    journal.resize(512, '\0');
    for (const JournalRecord& r : records) {
        quint32 sum = 0;
        for (int i = pageSize - 200; i > 0; i -= 200)
            sum += static_cast<unsigned char>(r.bytes[i]);
        journal += bigEndian32(r.page) + r.bytes + bigEndian32(sum);
    }
    writeFile(path + "-journal", journal);
}

// A journal beside the file at path that, rolled back into it, makes it the file at into byte for byte: a
// record of into's page for every page the two files differ in, and into's page count: the journal of
// another file.
inline void withJournalTurningItInto(const QString& path, const QString& into) {
    QFile a(path), b(into);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray from = a.readAll(), to = b.readAll();
    const int pageSize = (static_cast<unsigned char>(to[16]) << 8) | static_cast<unsigned char>(to[17]);
    const quint32 pages = static_cast<quint32>(to.size() / pageSize);
    std::vector<JournalRecord> records;
    for (quint32 page = 0; page < pages; ++page) {
        const QByteArray wanted = to.mid(qint64(page) * pageSize, pageSize);
        if (from.mid(qint64(page) * pageSize, pageSize) != wanted) records.push_back({page + 1, wanted});
    }
    writeJournal(path, pages, pageSize, records);
}

// The catalogue at path with the first bytes of the Composers' table's root page overwritten: damaged where
// only a read of the records (or the engine's check) finds it, not the open.
inline void damageComposers(const QString& path) {
    const int root =
        valueInFile(path, "SELECT rootpage FROM sqlite_master WHERE name = 'Compositor'").toInt();
    ASSERT_GT(root, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(root - 1) * 4096));
    f.write(QByteArray(64, '\xff'));
}

// The record a recovery leaves beside the catalogue until its notice is told.
inline QString recordOf(const QString& catalogue) {
    return catalogue + " recovery record";
}

// The notices of an open, told as the program tells them (the recovery's record then goes).
inline std::vector<QString> tell(Database& db) {
    std::vector<QString> told;
    db.tellNotices([&](const QString& notice) { told.push_back(notice); });
    return told;
}

// What a recovery keeps beside the catalogue, by name: "DataVQ.mdb before recovery <when>", then the
// journal's copy.
inline QStringList keptBeside(const QString& folder) {
    return QDir(folder).entryList({"*before recovery*"}, QDir::Files, QDir::Name);
}

// What a refusal ends with of the copies a recovery kept beside the catalogue in folder: the pair, the
// journal's copy alone (the catalogue's not made), or nothing.
inline QString keptTold(const QString& folder) {
    const QStringList kept = keptBeside(folder);
    const QDir dir(folder);
    if (kept.size() == 2)
        return " The catalogue and its journal as they were before are kept as \"" + dir.filePath(kept[0]) +
               "\" and \"" + dir.filePath(kept[1]) + "\".";
    if (kept.size() == 1)
        return " The journal as it was before is kept as \"" + dir.filePath(kept[0]) + "\".";
    return QString();
}

// The pair of copies a recovery kept beside the catalogue in folder (the only pair there).
struct KeptPair {
    QString file, journal;
};
inline KeptPair keptPairBeside(const QString& folder) {
    const QStringList kept = keptBeside(folder);
    EXPECT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
    if (kept.size() != 2) return {};
    return {QDir(folder).filePath(kept[0]), QDir(folder).filePath(kept[1])};
}

} // namespace BadCatalogues
