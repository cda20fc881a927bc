#include "errors.h"

namespace ErrNo {

Cause causeOf(int number, bool changedByAnotherProgram) {
    // The old engine's own numbers name no file trouble.
    if (number < 0 || number > 0xFFFF) return Cause::Other;
    const int primary = number & 0xFF;
    switch (number) {
    case SQLITE_READONLY_DBMOVED:
        return Cause::FileChanged;
    case SQLITE_IOERR_SHORT_READ: // fewer bytes than the file's pages promise
        return changedByAnotherProgram ? Cause::FileChanged : Cause::Damaged;
    case SQLITE_IOERR_NOMEM:
        return Cause::OutOfMemory;
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_DELETE:
        return Cause::WriteFailed;
    default:
        break;
    }
    switch (primary) {
    case SQLITE_SCHEMA:
        return Cause::FileChanged;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return changedByAnotherProgram ? Cause::FileChanged : Cause::Damaged;
    case SQLITE_FULL:
        return Cause::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return Cause::NotWritable;
    case SQLITE_IOERR:
        return Cause::ReadFailed;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::InUse;
    case SQLITE_NOMEM:
        return Cause::OutOfMemory;
    default:
        // An error the program does not know, met after another program changed the file, is most likely
        // that change's doing; the old engine's own numbers never are.
        const bool ownNumber = number == SubscriptOutOfRange || (number >= 3000 && number < 4000);
        return changedByAnotherProgram && !ownNumber ? Cause::FileChanged : Cause::Other;
    }
}

} // namespace ErrNo
