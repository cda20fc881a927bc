#pragma once

#include <QFile>
#include <QString>
#include <sqlite3.h>

// A second connection on the catalogue, as another program (the sqlite3 shell) would hold it.
struct OtherProgram {
    explicit OtherProgram(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~OtherProgram() { close(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // The program is closed: whatever it held goes, and what it did not commit is taken back.
    void close() {
        sqlite3_close(db);
        db = nullptr;
    }
    sqlite3* db = nullptr;
};
