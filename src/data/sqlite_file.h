#pragma once

#include "engine_calls.h"
#include "sqlite_handle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <sqlite3.h>
#include <sys/types.h>

// What the catalogue's own file says of itself, read without SQLite (its 100-byte header, a journal beside
// it), the engine's own check of a file, and the plain file work the open and compaction share: copies made
// whole or not at all, and the folder sync that makes a new or renamed file in it last.
namespace SqliteFile {

// A call the system failed: its errno value (0: none failed), and the file or folder it was made on ("" where
// that is not known).
struct SystemError {
    int error = 0;
    QString file;
    explicit operator bool() const { return error != 0; }
};

// A 4-byte big-endian number of the header at p.
inline quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The page count the header holds, or 0 when the header says it is not to be trusted (written by a
// program that did not keep it: its "version valid for" number differs from the change counter).
inline quint32 headerPageCount(const unsigned char* header) {
    return bigEndian32(header + 92) == bigEndian32(header + 24) ? bigEndian32(header + 28) : 0;
}

// The fixed parts of a SQLite file header that SQLite itself insists on.
bool headerIsSound(const unsigned char* header);

// A journal SQLite would roll back at the first read: a regular file that is not empty and does not begin
// with zero (a journal kept but finished does). A call that failed as it was looked at (error: its errno
// value; none where nothing lies there) leaves that unknown: hot is then false, and found says whether a
// file that may be one lies there.
struct JournalState {
    bool hot = false;
    bool found = false;
    int error = 0;
};
JournalState journalState(const QString& path);
// Whether it is hot, or may be (a call failed on a file that lies there).
bool hotJournal(const QString& path);

// The page size the engine gives a file whose 100-byte header this is: the header's own when it is one the
// engine can use, else the engine's default.
quint32 pageSizeOf(const unsigned char* header);

// A journal read as the engine reads it when it undoes it: its first header (magic number, original page
// count, a sector size and a page size each a power of two within the engine's bounds; a page size of 0 is
// the database's own), then each segment's records, up to the first the engine would stop at (a short one,
// one of page 0 or of the lock page, one whose check sum is wrong). The engine undoes nothing of a journal
// whose first header it cannot use. It cuts or extends the file to the original page count first, then
// writes back the pages held at or below that count.
struct JournalHeader {
    bool usable = false;
    int error = 0;             // the errno value of a call that failed as it was read: nothing is known of it
    quint32 pageSize = 0;      // usable: the page size it is undone with
    quint32 originalPages = 0; // the page count of the file it was taken of
    qint64 fileSize = 0;       // the size the file is given: original pages times page size
    quint32 highestPageHeld = 0; // the highest page it gives back (0: none)
    qint64 recordsHeld = 0;      // the records it gives back (each writes one page)
    // The first 100 bytes of the first page as it gives it back, when it holds that page: the header of the
    // file the undone change leaves.
    bool holdsFirstPage = false;
    unsigned char firstPage[100] = {};
    // Whether the pages it holds reach its original page count (the engine journals every page of a file
    // it shortens, so that its journal gives each back): the lock page, never written, counts as held.
    bool holdsUpToOriginal() const;
};
JournalHeader journalHeader(const QString& journal, quint32 databasePageSize);

// The marks a file or folder can carry that make the system refuse to change it, whoever asks (chattr +i,
// chattr +a): none, or the one it carries (immutable first). A file system that keeps no marks gives none,
// and so does a path where nothing lies, or that this user may not open to look. A look the system failed
// proves nothing: *error, when asked for, gets its errno value (and None is returned); not asked for, it
// reads as no mark.
enum class Mark { None, Immutable, AppendOnly };
Mark markOf(int fd, int* error = nullptr);
Mark markOf(const QString& path, int* error = nullptr);
// A file or folder that carries a mark, and which; every one in the way is told at once.
struct MarkedPath {
    QString path;
    Mark mark = Mark::None;
};
using MarkedPaths = QList<MarkedPath>;
// Those of paths that carry a mark, in that order; *failed, when asked for, the first look the system failed
// (those after it are not looked at).
MarkedPaths marksOf(const QStringList& paths, SystemError* failed = nullptr);

// Whether another process holds one of SQLite's write locks on the open file (reserved, pending or
// exclusive): it is writing to the file, or about to. Readers' shared locks do not count. A look the system
// failed is no other writer: *error, when asked for, gets its errno value.
bool anotherProgramWrites(int fd, int* error = nullptr);
// Whether the system refuses writes to the open file: the errno value a write would meet (EACCES, EPERM,
// EROFS), or 0. The file is looked at through the descriptor, never opened again (closing a second descriptor
// of the file would drop the engine's locks on it). A look the system failed tells nothing: *error, when
// asked for, gets its errno value (and 0 is returned).
int refusesWrites(int fd, int* error = nullptr);

// Whether anything (a file, a folder, a link, even a broken one) lies at path. A look the system failed is
// not "nothing there": *error gets its errno value (0 when it answered), and false is returned.
bool exists(const QString& path, int* error);

// Flushes the folder's entries (a file made, renamed or removed in it) to the disk. Returns 0, or the errno
// value that stopped it; a file system that keeps no folder to flush (it refuses the call as not supported)
// is no failure.
int syncFolder(const QString& path);

// Copies all of the open file `from` (the file at fromPath) into a new file at path with the given mode,
// flushed. Returns nothing, or the call that stopped it, with the file it met (then no file is left at path).
// fault, when set, is asked before the copy is made and may make it fail with the errno value it returns (a
// full disk in tests).
SystemError copyInto(int from, const QString& fromPath, const QString& path, mode_t mode,
                     const std::function<int()>& fault = {});
// The same from a file named by its path.
SystemError copyFile(const QString& from, const QString& path, mode_t mode,
                     const std::function<int()>& fault = {});
// Whether two files hold the same bytes; *failed, a call that failed (nothing then known).
bool sameBytes(const QString& a, const QString& b, SystemError* failed);

// The system's error behind a failure the engine reported on db with code, the one place it is asked for: for
// an input/output error, the one the system gave (a read of a journal too), or the last a read of the main
// file met, which the engine's own check reports as damage without asking the system (0 where there is
// none); for a file the engine could not open, the system's reason; else 0, and the engine's finding stands
// (damage is damage: the program's layer tells a read the disk fails as a failed read, never as damage).
int systemErrorOf(sqlite3* db, int code);
// The same with the call of the engine's that the system failed behind it, and the file it met: the one the
// watch saw, when given, behind any failure but the engine's own findings (damage, a full disk, a lock
// another holds: the engine's own error may be a later call's, an answer such as "no such file" as it tidied
// up, or none, a file it could not attach), else its last failed call, where that failed with the error the
// engine kept.
SystemError failureOf(sqlite3* db, int code, const EngineCalls::Watch* watch = nullptr);

// The system's sentence for an errno value.
QString systemReason(int error);

// The engine's structural check (PRAGMA quick_check) of a connection's main file: sound, damaged, or unknown
// when the check itself could not run for another reason (the file busy, a read error; *code then holds the
// engine's result code). *found gets the first thing the check found wrong, in the engine's words ("" when it
// stopped with an error instead). A page the disk failed to give makes it unknown, with the code of a failed
// read, though the engine's check reports it as damage.
enum class Soundness { Sound, Damaged, Unknown };
Soundness quickCheck(sqlite3* db, int* code = nullptr, QString* found = nullptr);
// Runs one statement that gives a number (a PRAGMA such as page_size) and returns the number in the first
// column of its first row, or -1 when it gives none; *rc, when asked for, holds SQLITE_OK or the engine's
// result code that stopped it.
qint64 queryNumber(sqlite3* db, const char* sql, int* rc = nullptr);
// Opens the file at path to be read as it lies: nothing beside it is applied to it, nothing is written, and
// no lock is taken, so that it is read also while this process holds the file locked. Returns the open's
// result code; db holds the connection whatever the code.
int openAsItLies(const QString& path, Connection* db);

} // namespace SqliteFile
