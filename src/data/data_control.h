#pragma once

#include "database.h"

#include <QString>
#include <cstdint>
#include <vector>

// A data control and its recordset. It keeps the ordered row ids of its set, not the rows,
// and reads the current row only when a column of it is asked for.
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

    std::int64_t RecordCount() const { return static_cast<std::int64_t>(ids_.size()); }
    // 0-based position of the current row, -1 without one.
    std::int64_t AbsolutePosition() const;
    void setAbsolutePosition(std::int64_t position);  // throws DbError 3001 outside the set
    void MoveFirst();                                 // throws 3021 on an empty set
    void MoveLast();                                  // throws 3021 on an empty set
    void MoveNext();                                  // throws 3021 at the end
    bool Eof() const { return pos_ >= static_cast<std::int64_t>(ids_.size()); }
    bool hasCurrent() const { return !Eof() && !currentDeleted_; }
    std::int64_t currentRowId() const { return hasCurrent() ? ids_[static_cast<size_t>(pos_)] : -1; }

    // The table the set reads and its columns (after a successful Refresh).
    const QString& tableName() const { return table_; }
    // Text of a column of the current row: "" for no value or no current row; numbers as decimal text.
    QString fieldText(const QString& column);

    // Editing, as the record writer uses it. Throw DbError.
    void AddNew();
    void Edit();
    void setField(const QString& column, const QString& value);  // 3265 unknown, 3421 not a number
    void Update();
    void CancelUpdate();
    void Delete();  // the current row; the caller's MoveNext reaches the row that followed

    // Bytes held by the set.
    std::size_t memoryUsed() const { return ids_.capacity() * sizeof(std::int64_t); }

private:
    enum class EditMode { None, Add, Edit };
    void ensureOpen();
    void loadCurrentRow();
    const Database::TableInfo& tableInfo();

    Database& db_;
    QString databaseName_;
    QString recordSource_;
    QString activeSource_;  // the source of the set in force
    QString table_;
    std::shared_ptr<const Database::TableInfo> info_;
    bool open_ = false;
    std::vector<std::int64_t> ids_;
    std::int64_t pos_ = 0;
    bool currentDeleted_ = false;

    std::int64_t cachedRowId_ = -1;
    std::vector<QString> row_;

    EditMode editMode_ = EditMode::None;
    std::int64_t editRowId_ = -1;
    std::vector<std::pair<int, QString>> pending_;  // column index, value as given
};
