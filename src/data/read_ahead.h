#pragma once

#include <sqlite3.h>

// Reading a file ahead. SQLite reads the catalogue a page (4 KiB) at a time, one call to the system for
// each: a pass over a whole table of a million rows makes some seventy thousand of them, and they, not the
// rows, are most of its time. The program's connection opens its file through a layer over the system's
// own that, while a ReadAhead lives, reads the file in pieces of many pages where SQLite reads it in
// order, and serves the following pages from that piece.
//
// What is read ahead is kept only while the connection holds its lock on the file without a change: it is
// dropped at every change of lock, every write and every change of size the connection makes, and when
// the last ReadAhead goes. A file in write-ahead-log mode (shared memory in use) is never read ahead. A
// piece that cannot be read whole is not kept: the page is then read alone, and fails as it would have.
// A read the disk fails (an input/output error) reaches the engine as a failed read, with the system's error,
// never as a damaged file.
class ReadAhead {
  public:
    // The name of the layer to open a connection with (registered at the first call).
    static const char* vfsName();

    // The reads of db's main file the system failed since it was opened, and the system's error of the last
    // of them (none where db was not opened through the layer).
    struct Failures {
        int count = 0;
        int lastError = 0;
    };
    static Failures failedReads(sqlite3* db);

    // Reads the main file of db ahead until it goes (nothing where db was not opened through the layer).
    explicit ReadAhead(sqlite3* db);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

  private:
    sqlite3_file* file_ = nullptr;
};
