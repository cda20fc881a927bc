#pragma once

#include "database.h"
#include "record_source.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A data control and its recordset. It keeps the ordered row ids of its set, not the rows,
// and reads the current row only when a column of it is asked for.
//
// Refresh runs the record source only when the set may have changed: the control remembers the stamp of
// its table (Database::changeStamp) at which its set was read, and its own last write. A set whose table
// is unchanged is kept; after its own write of one row it adds, drops or keeps that row where it can
// prove the result equal to running the source again, and runs the source otherwise. A whole table is
// counted at Refresh and its row ids read when a row is first needed; both passes read the file ahead
// (ReadAhead).
class DataControl {
  public:
    DataControl(Database& db, const QString& designSource);

    // DatabaseName is kept as given; the connection is the one of the Database it was made with.
    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name) { databaseName_ = name; }

    // The record source, exactly as given (trailing blanks included).
    const QString& RecordSource() const { return recordSource_; }
    void setRecordSource(const QString& source) { recordSource_ = source; }

    // Runs the record source again; the current row becomes the first one (none when empty).
    // On failure the set in force and RecordSource stay as they were. Throws DbError.
    void Refresh();
    bool isOpen() const { return open_; }

    std::int64_t RecordCount() const { return idsRead_ ? static_cast<std::int64_t>(ids_.size()) : counted_; }
    // 0-based position of the current row, -1 without one.
    std::int64_t AbsolutePosition() const;
    void setAbsolutePosition(std::int64_t position); // throws DbError 3001 outside the set
    void MoveFirst();                                // throws 3021 on an empty set
    void MoveLast();                                 // throws 3021 on an empty set
    void MoveNext();                                 // throws 3021 at the end
    bool Eof() const { return pos_ >= RecordCount(); }
    bool hasCurrent() const { return !Eof() && !currentDeleted_; }
    // The current row's id, none without one: every id a row can have is a row's, negative and 0 too.
    // Throws DbError when the set's ids cannot be read.
    std::optional<std::int64_t> currentRowId();

    // The table the set reads and its columns (after a successful Refresh).
    const QString& tableName() const { return table_; }
    // Text of a column of the current row: "" for no value, no current row or a row this control removed;
    // numbers as decimal text. Throws DbError when the row cannot be read, when it is gone from the table
    // (removed by another program: the number of a file changed under the program; 3167 otherwise), for a
    // column the table does not have (3265, as setField) and when the set, not open yet, cannot be read: an
    // empty text always means an empty value.
    QString fieldText(const QString& column);

    // Editing, as the record writer uses it. Throw DbError.
    void AddNew();
    void Edit();
    void setField(const QString& column, const QString& value); // 3265 unknown, 3421 not a number
    void Update();
    void CancelUpdate();
    void Delete(); // the current row; the caller's MoveNext reaches the row that followed

    // Bytes held by the set.
    std::size_t memoryUsed() const { return ids_.capacity() * sizeof(std::int64_t); }

  private:
    enum class EditMode { None, Add, Edit };
    // A table's highest row id: none while the table is empty.
    using HighestId = std::optional<std::int64_t>;
    // The last row this control wrote, with the stamps of its table just before and after.
    struct Write {
        bool valid = false;
        EditMode mode = EditMode::None;
        std::int64_t rowId = 0; // the row written (when valid)
        Database::ChangeStamp before, after;
        bool filterTouched = false; // a value used in the source's WHERE changed
        bool orderTouched = false;  // a value used in its ORDER BY changed
    };
    // What Refresh puts in force once it has all of it: a set read anew, or a change to the set in force.
    struct Set {
        enum Kind { Read, Keep, Append, Remove } kind = Read;
        std::vector<std::int64_t> ids;  // Read: the set's ids; otherwise the ids added or removed
        bool idsRead = true;            // Read: false for a whole table counted but not read
        std::int64_t counted = 0;       // its rows
        std::int64_t lastCountedId = 0; // and the highest of their ids (when it counted any)
        HighestId tableMax;             // the table's highest row id when the set was read or updated
    };
    void ensureOpen();
    void ensureIds();
    void loadCurrentRow();
    const Database::TableInfo& tableInfo();
    bool sameSet(const RecordSourcePlan& plan) const;
    bool stampsFollow(const Database::ChangeStamp& now) const;
    Set readSet(const RecordSourcePlan& plan, const Database::ChangeStamp& now);
    bool bringUpToDate(const RecordSourcePlan& plan, const Database::ChangeStamp& now, Set* change);
    void applyChange(const Set& change);
    std::vector<std::int64_t>::iterator findId(std::int64_t id);
    bool isMember(const RecordSourcePlan& plan, std::int64_t rowId);
    bool keysRunOut();
    void sourceValuesTouched(const std::vector<std::pair<int, QString>>& values, Write* w);

    Database& db_;
    QString databaseName_;
    QString recordSource_;
    QString activeSource_;        // the source of the set in force
    RecordSourcePlan plan_;       // and its plan
    Database::ChangeStamp stamp_; // the table's stamp at which the set in force is what the source yields
    QString table_;
    QString rowSql_; // reads one row of the table by its id
    std::shared_ptr<const Database::TableInfo> info_;
    bool open_ = false;
    std::vector<std::int64_t> ids_;
    bool idsRead_ = true;
    std::int64_t counted_ = 0;
    std::int64_t lastCountedId_ = 0;
    HighestId tableMax_;        // the table's highest row id at stamp_
    bool tableMaxKnown_ = true; // false after a removal of that row whose next highest could not be read
    std::int64_t pos_ = 0;
    bool currentDeleted_ = false;
    Write lastWrite_;
    // The last count of a whole table this control made, and the table's stamp then.
    struct WholeCount {
        bool valid = false;
        QString table;
        Database::ChangeStamp stamp;
        std::int64_t counted = 0;
        HighestId lastId;
    };
    WholeCount wholeCount_;

    std::optional<std::int64_t> cachedRowId_; // the row held in row_
    std::vector<QString> row_;

    EditMode editMode_ = EditMode::None;
    std::int64_t editRowId_ = 0;                   // Edit: the row being changed
    std::vector<std::pair<int, QString>> pending_; // column index, value as given
};
