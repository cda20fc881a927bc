#include "read_ahead.h"

#include "engine_calls.h"
#include "system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A piece of the file read at once: 64 pages of the catalogue's 4 KiB.
constexpr int PieceSize = 256 * 1024;

// The layer's file: the system layer's file lies right behind it, in the room SQLite gives the layer.
struct File {
    sqlite3_file base; // first: SQLite sees this
    sqlite3_file* real;
    bool main;   // the database itself, not a journal or a temporary file
    bool shared; // shared memory in use: write-ahead-log mode, where others write while a lock is held
    int asked;   // ReadAhead objects alive on this file
    char* piece; // PieceSize bytes once a piece was read, until the last ReadAhead goes
    sqlite3_int64 pieceAt;
    int pieceLength;      // 0: nothing held
    sqlite3_int64 nextAt; // where a read that follows the last one starts
    int failedReads;      // reads the system failed since the file was opened
    int readError;        // the system's error of the last of them
    int fd;               // the system layer's descriptor (-1: not known, one it held taken again)
    bool folderToSync;    // made as a journal or a log: its folder is flushed at its first sync
};

sqlite3_vfs* systemLayer = nullptr;

File* asFile(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
const sqlite3_io_methods* realMethods(File* p) {
    return p->real->pMethods;
}

void forget(File* p) {
    p->pieceLength = 0;
    p->nextAt = -1;
}

// A read of the system layer's. A read the system refused with an input/output error (EIO, ENXIO) it answers
// as SQLITE_IOERR_CORRUPTFS, which the engine passes on as a damaged file: it is a read that failed, told as
// one, and the system's error stays for sqlite3_system_errno().
// The failure is counted with its error: the engine's own check of a file reports a page it could not read
// as damage, and never asks the system why.
int systemRead(File* p, void* out, int amount, sqlite3_int64 at) {
    const int rc = realMethods(p)->xRead(p->real, out, amount, at);
    if ((rc & 0xFF) != SQLITE_IOERR || rc == SQLITE_IOERR_SHORT_READ) return rc;
    const int error = errno;
    ++p->failedReads;
    p->readError = error ? error : EIO;
    errno = p->readError;
    return SQLITE_IOERR_READ;
}

// Reads the piece that starts at `at` and holds the `amount` asked for; false where it cannot be read whole.
bool readPiece(File* p, sqlite3_int64 at, int amount) {
    sqlite3_int64 size = 0;
    if (realMethods(p)->xFileSize(p->real, &size) != SQLITE_OK || at + amount > size) return false;
    if (!p->piece) p->piece = static_cast<char*>(sqlite3_malloc(PieceSize));
    if (!p->piece) return false;
    const int length = static_cast<int>(std::min<sqlite3_int64>(PieceSize, size - at));
    if (systemRead(p, p->piece, length, at) != SQLITE_OK) {
        p->pieceLength = 0;
        return false;
    }
    p->pieceAt = at;
    p->pieceLength = length;
    return true;
}

int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 at) {
    File* p = asFile(f);
    const sqlite3_int64 pieceEnd = p->pieceAt + p->pieceLength;
    if (p->pieceLength > 0 && at >= p->pieceAt && at + amount <= pieceEnd) {
        std::memcpy(out, p->piece + (at - p->pieceAt), static_cast<size_t>(amount));
        p->nextAt = at + amount;
        return SQLITE_OK;
    }
    // In order: right after the last page read, or after the piece held (a page of the tree's upper
    // levels read in between).
    const bool inOrder = at == p->nextAt || (p->pieceLength > 0 && at == pieceEnd);
    p->nextAt = at + amount;
    if (p->asked > 0 && p->main && !p->shared && inOrder && amount < PieceSize && readPiece(p, at, amount)) {
        std::memcpy(out, p->piece, static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    return systemRead(p, out, amount, at);
}

int fileClose(sqlite3_file* f) {
    File* p = asFile(f);
    sqlite3_free(p->piece);
    p->piece = nullptr;
    p->pieceLength = 0;
    return realMethods(p)->xClose(p->real);
}

// Everything that may change what the file holds, or let another connection change it, drops the piece.
int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 at) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->xWrite(p->real, data, amount, at);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->xTruncate(p->real, size);
}
int fileLock(sqlite3_file* f, int level) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->xLock(p->real, level);
}
int fileUnlock(sqlite3_file* f, int level) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->xUnlock(p->real, level);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->xFileControl(p->real, op, arg);
}
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** map) {
    File* p = asFile(f);
    forget(p);
    p->shared = true;
    return realMethods(p)->iVersion >= 2 ? realMethods(p)->xShmMap(p->real, region, size, extend, map)
                                         : SQLITE_IOERR_SHMMAP;
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    File* p = asFile(f);
    forget(p);
    return realMethods(p)->iVersion >= 2 ? realMethods(p)->xShmLock(p->real, offset, n, flags)
                                         : SQLITE_IOERR_SHMLOCK;
}
int fileShmUnmap(sqlite3_file* f, int removeFile) {
    File* p = asFile(f);
    forget(p);
    const int rc = realMethods(p)->iVersion >= 2 ? realMethods(p)->xShmUnmap(p->real, removeFile) : SQLITE_OK;
    p->shared = false;
    return rc;
}

// The file's data flushed through the program's calls (made again where the system broke the call off, and
// kept as the engine's failure where it failed), then, the first time, the folder of a journal made for it,
// as the system layer does (which would make the call of its own).
int fileSync(sqlite3_file* f, int flags) {
    File* p = asFile(f);
    if (p->fd < 0) {
        int rc = SQLITE_OK;
        do
            rc = realMethods(p)->xSync(p->real, flags);
        while (rc == SQLITE_IOERR_FSYNC && errno == EINTR);
        return rc;
    }
    if (EngineCalls::syncData(p->fd) != 0) return SQLITE_IOERR_FSYNC;
    if (p->folderToSync) {
        p->folderToSync = false;
        // The system layer goes on where the folder cannot be flushed: the journal itself is.
        const int error = errno;
        EngineCalls::syncFolderOf(SystemCalls::fileOf(p->fd).c_str());
        errno = error;
    }
    return SQLITE_OK;
}

// The rest is the system layer's.
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    File* p = asFile(f);
    return realMethods(p)->xFileSize(p->real, size);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    File* p = asFile(f);
    return realMethods(p)->xCheckReservedLock(p->real, out);
}
int fileSectorSize(sqlite3_file* f) {
    File* p = asFile(f);
    return realMethods(p)->xSectorSize(p->real);
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    File* p = asFile(f);
    return realMethods(p)->xDeviceCharacteristics(p->real);
}
void fileShmBarrier(sqlite3_file* f) {
    File* p = asFile(f);
    if (realMethods(p)->iVersion >= 2) realMethods(p)->xShmBarrier(p->real);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 at, int amount, void** out) {
    File* p = asFile(f);
    if (realMethods(p)->iVersion >= 3) return realMethods(p)->xFetch(p->real, at, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 at, void* page) {
    File* p = asFile(f);
    return realMethods(p)->iVersion >= 3 ? realMethods(p)->xUnfetch(p->real, at, page) : SQLITE_OK;
}

const sqlite3_io_methods Methods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* p = asFile(f);
    *p = File{};
    p->real = reinterpret_cast<sqlite3_file*>(p + 1);
    p->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    p->nextAt = -1;
    p->folderToSync = (flags & SQLITE_OPEN_CREATE) != 0 &&
                      (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    const EngineCalls::Opening opening;
    const int rc = systemLayer->xOpen(systemLayer, name, p->real, flags, outFlags);
    p->fd = rc == SQLITE_OK ? opening.fd() : -1;
    // SQLite closes only a file whose methods are set.
    f->pMethods = p->real->pMethods ? &Methods : nullptr;
    return rc;
}
// The folder is flushed through the program's calls, as the system layer flushes it: a folder it cannot
// open is passed over, a flush that fails is the removal's failure.
int layerDelete(sqlite3_vfs*, const char* name, int syncDir) {
    const int rc = systemLayer->xDelete(systemLayer, name, 0);
    if (rc != SQLITE_OK || (syncDir & 1) == 0) return rc;
    bool opened = false;
    return EngineCalls::syncFolderOf(name, &opened) == 0 || !opened ? SQLITE_OK : SQLITE_IOERR_DIR_FSYNC;
}
// Whether a file is there, through the program's calls: one the system failed to look at is an error, where
// the system layer would take it for no file (a journal not undone, for one).
int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    const int found =
        flags == SQLITE_ACCESS_EXISTS ? EngineCalls::fileThere(name) : EngineCalls::readWritable(name);
    if (found < 0) return SQLITE_IOERR_ACCESS;
    *out = found;
    return SQLITE_OK;
}
int layerFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return systemLayer->xFullPathname(systemLayer, name, size, out);
}
void* layerDlOpen(sqlite3_vfs*, const char* name) {
    return systemLayer->xDlOpen(systemLayer, name);
}
void layerDlError(sqlite3_vfs*, int size, char* out) {
    systemLayer->xDlError(systemLayer, size, out);
}
void (*layerDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return systemLayer->xDlSym(systemLayer, library, symbol);
}
void layerDlClose(sqlite3_vfs*, void* library) {
    systemLayer->xDlClose(systemLayer, library);
}
int layerRandomness(sqlite3_vfs*, int size, char* out) {
    return systemLayer->xRandomness(systemLayer, size, out);
}
int layerSleep(sqlite3_vfs*, int microseconds) {
    return systemLayer->xSleep(systemLayer, microseconds);
}
int layerCurrentTime(sqlite3_vfs*, double* out) {
    return systemLayer->xCurrentTime(systemLayer, out);
}
int layerGetLastError(sqlite3_vfs*, int size, char* out) {
    return systemLayer->xGetLastError(systemLayer, size, out);
}
int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return systemLayer->xCurrentTimeInt64(systemLayer, out);
}

} // namespace

const char* ReadAhead::vfsName() {
    static const char* const name = []() -> const char* {
        // The engine's calls go through the program's from its first connection on.
        EngineCalls::install();
        systemLayer = sqlite3_vfs_find(nullptr);
        // Each call below is one SQLite makes only of a layer of at least version 2, as the system's is.
        if (!systemLayer || systemLayer->iVersion < 2) return nullptr;
        static sqlite3_vfs layer = {};
        layer.iVersion = 2;
        layer.szOsFile = static_cast<int>(sizeof(File)) + systemLayer->szOsFile;
        layer.mxPathname = systemLayer->mxPathname;
        layer.zName = "read-ahead";
        layer.xOpen = layerOpen;
        layer.xDelete = layerDelete;
        layer.xAccess = layerAccess;
        layer.xFullPathname = layerFullPathname;
        layer.xDlOpen = layerDlOpen;
        layer.xDlError = layerDlError;
        layer.xDlSym = layerDlSym;
        layer.xDlClose = layerDlClose;
        layer.xRandomness = layerRandomness;
        layer.xSleep = layerSleep;
        layer.xCurrentTime = layerCurrentTime;
        layer.xGetLastError = layerGetLastError;
        layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
        return sqlite3_vfs_register(&layer, 0) == SQLITE_OK ? layer.zName : nullptr;
    }();
    return name;
}

ReadAhead::Failures ReadAhead::failedReads(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        f->pMethods != &Methods)
        return {};
    return {asFile(f)->failedReads, asFile(f)->readError};
}

ReadAhead::ReadAhead(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        f->pMethods != &Methods)
        return;
    file_ = f;
    ++asFile(f)->asked;
}

ReadAhead::~ReadAhead() {
    if (!file_) return;
    File* p = asFile(file_);
    if (--p->asked > 0) return;
    forget(p);
    sqlite3_free(p->piece);
    p->piece = nullptr;
}
