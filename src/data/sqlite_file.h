#pragma once

#include <QString>
#include <QtGlobal>

// What the catalogue's own file says of itself, read without SQLite (its 100-byte header), and the
// folder sync that makes a new or renamed file in it last. Shared by the checks at open and compaction.
namespace SqliteFile {

// A 4-byte big-endian number of the header at p.
inline quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The page count the header holds, or 0 when the header says it is not to be trusted (written by a
// program that did not keep it: its "version valid for" number differs from the change counter).
inline quint32 headerPageCount(const unsigned char* header) {
    return bigEndian32(header + 92) == bigEndian32(header + 24) ? bigEndian32(header + 28) : 0;
}

// Flushes the folder's entries (a file made, renamed or removed in it) to the disk; false when it cannot.
bool syncFolder(const QString& path);

} // namespace SqliteFile
