#pragma once

#include "sqlite_handle.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// The one check of what a file holds against what a catalogue is: the catalogue's tables and columns and
// nothing that does not belong, a size that its pages account for, and, where the rules ask for it, the
// engine's structural check (quick_check). The open, the recovery's result and the compaction's copy are
// each checked by it, under rules of their own.
namespace CatalogueCheck {

struct Check {
    enum Kind {
        Sound,
        Empty,         // 0 bytes
        NotACatalogue, // a database, but lacking (lacks) or holding what a catalogue does not: detail
        WrongSize,     // size bytes where its pages (of pageSize bytes) make expected
        Damaged,       // the engine cannot read it as a database, or finds it malformed
        Unreadable,    // the system would not let it be looked at or opened (error), or the engine stopped
                       // with code before it could tell (tables: as it read the schema)
    };
    Kind kind = Damaged;
    QString detail;
    bool lacks = false;
    qint64 size = 0, expected = 0, pageSize = 0;
    int code = 0;
    int error = 0; // Unreadable: the errno value the system gave, when it said why
    QString file;  // Unreadable: the file or folder the call the system failed was made on, when known
    bool tables = false;
    bool sound() const { return kind == Sound; }
};

// How the file's size must stand to its pages. Exact: the size is the pages' (what undoing a journal or
// compacting gives). AtLeast: a longer file whose pages are sound is a catalogue (the open takes it so).
// WholePages: a file in log mode whose log is not merged yet lacks the pages the log holds, but never a part
// of a page nor a page it held when its log was last merged (mergedPages).
enum class Size { Exact, AtLeast, WholePages };
// When the engine's structural check runs (it reads every page): on every file, or only on one longer than
// its pages (a tail the engine never reads may hide what the size alone does not show).
enum class Engine { Always, WhenLonger };
struct Rules {
    Size size = Size::AtLeast;
    Engine engine = Engine::Always;
    qint64 mergedPages = 0; // WholePages
};

// The file open on db, of fileSize bytes.
Check check(sqlite3* db, qint64 fileSize, const Rules& rules);
// Test seam: asked as the file is looked at (Stat) and as it is opened (Open): a non-zero errno value makes
// that call fail so.
enum class Call { Stat, Open };
using Fault = std::function<int(Call)>;

// The file at path, read as it lies: nothing beside it is applied to it and nothing is written.
Check check(const QString& path, const Rules& rules = {}, const Fault& fault = {});

} // namespace CatalogueCheck
