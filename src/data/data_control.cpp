#include "data_control.h"

#include "errors.h"
#include "record_source.h"
#include "value_text.h"

#include <QStringList>

DataControl::DataControl(Database& db, const QString& designSource)
    : db_(db), recordSource_(designSource), activeSource_(designSource) {}

void DataControl::Refresh() {
    RecordSourcePlan plan;
    QString why;
    if (!planRecordSource(recordSource_, &plan, &why)) {
        recordSource_ = activeSource_;
        throw DbError(SQLITE_ERROR, why);
    }
    std::vector<std::int64_t> ids;
    try {
        if (!db_.table(plan.table))
            throw DbError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(plan.table));
        Statement st = db_.prepare(plan.keysetSql);
        int rc;
        while ((rc = db_.step(st.get())) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st.get(), 0));
        if (rc != SQLITE_DONE) db_.fail(rc);
    } catch (const DbError&) {
        recordSource_ = activeSource_;
        throw;
    }
    if (ids.capacity() > ids.size() + ids.size() / 8) ids.shrink_to_fit();
    ids_ = std::move(ids);
    info_ = db_.table(plan.table);
    table_ = info_->name;
    activeSource_ = recordSource_;
    open_ = true;
    pos_ = 0;
    currentDeleted_ = false;
    cachedRowId_ = -1;
    editMode_ = EditMode::None;
    pending_.clear();
}

void DataControl::ensureOpen() {
    if (!open_) Refresh();
}

std::int64_t DataControl::AbsolutePosition() const { return hasCurrent() ? pos_ : -1; }

void DataControl::setAbsolutePosition(std::int64_t position) {
    if (position < 0 || position >= RecordCount())
        throw DbError(ErrNo::InvalidArgument, QStringLiteral("Invalid argument."));
    pos_ = position;
    currentDeleted_ = false;
}

void DataControl::MoveFirst() {
    ensureOpen();
    if (ids_.empty()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    pos_ = 0;
    currentDeleted_ = false;
}

void DataControl::MoveLast() {
    ensureOpen();
    if (ids_.empty()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    pos_ = RecordCount() - 1;
    currentDeleted_ = false;
}

void DataControl::MoveNext() {
    ensureOpen();
    if (currentDeleted_) {
        // The row that followed the deleted one already stands at the position.
        currentDeleted_ = false;
        return;
    }
    if (Eof()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    ++pos_;
}

const Database::TableInfo& DataControl::tableInfo() {
    ensureOpen();
    return *info_;
}

void DataControl::loadCurrentRow() {
    const std::int64_t id = currentRowId();
    if (id == cachedRowId_) return;
    row_.clear();
    cachedRowId_ = -1;
    if (id < 0) return;
    sqlite3_stmt* st = db_.cached(QStringLiteral("SELECT * FROM \"%1\" WHERE rowid=?").arg(table_));
    sqlite3_bind_int64(st, 1, id);
    int rc = db_.step(st);
    if (rc == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        row_.reserve(n);
        for (int c = 0; c < n; ++c) row_.push_back(ValueText::fromColumn(st, c));
    }
    sqlite3_reset(st);
    cachedRowId_ = id;  // a row deleted elsewhere reads as empty
}

QString DataControl::fieldText(const QString& column) {
    try {
        if (!open_ || !hasCurrent()) return QString();
        const int index = tableInfo().columnIndex(column);
        if (index < 0) return QString();
        loadCurrentRow();
        return index < static_cast<int>(row_.size()) ? row_[index] : QString();
    } catch (const DbError&) {
        return QString();
    }
}

void DataControl::AddNew() {
    ensureOpen();
    editMode_ = EditMode::Add;
    editRowId_ = -1;
    pending_.clear();
}

void DataControl::Edit() {
    ensureOpen();
    if (!hasCurrent()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    editMode_ = EditMode::Edit;
    editRowId_ = currentRowId();
    pending_.clear();
}

void DataControl::setField(const QString& column, const QString& value) {
    const Database::TableInfo& info = tableInfo();
    const int index = info.columnIndex(column);
    if (index < 0) throw DbError(ErrNo::ItemNotFound, QStringLiteral("Item not found in this collection."));
    if (editMode_ == EditMode::None)
        throw DbError(ErrNo::UpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (info.columns[index].numeric && !ValueText::toInteger(value))
        throw DbError(ErrNo::DataTypeConversion, QStringLiteral("Data type conversion error."));
    for (auto& p : pending_)
        if (p.first == index) {
            p.second = value;  // the later value of the same column wins
            return;
        }
    pending_.emplace_back(index, value);
}

void DataControl::Update() {
    if (editMode_ == EditMode::None)
        throw DbError(ErrNo::UpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const Database::TableInfo& info = tableInfo();
    const EditMode mode = editMode_;
    auto values = std::move(pending_);
    editMode_ = EditMode::None;
    pending_.clear();
    if (mode == EditMode::Edit && values.empty()) return;  // nothing to change

    const QString quotedTable = '"' + table_ + '"';
    QStringList names;
    for (const auto& [index, value] : values) names << '"' + info.columns[index].name + '"';
    QString sql;
    if (mode == EditMode::Add) {
        if (values.empty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable, names.join(", "), marks.join(", "));
        }
    } else {
        QStringList sets;
        for (const QString& n : names) sets << n + "=?";
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quotedTable, sets.join(", "));
    }
    sqlite3_stmt* st = db_.cached(sql);
    int param = 1;
    for (const auto& [index, value] : values) {
        if (info.columns[index].numeric)
            sqlite3_bind_int64(st, param++, *ValueText::toInteger(value));
        else {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(st, param++, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
    }
    if (mode == EditMode::Edit) sqlite3_bind_int64(st, param, editRowId_);
    const int rc = db_.step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) db_.fail(rc);
    if (mode == EditMode::Edit && sqlite3_changes(db_.handle()) == 0)
        throw DbError(ErrNo::DeletedRecord, QStringLiteral("Record is deleted."));
    cachedRowId_ = -1;
}

void DataControl::CancelUpdate() {
    editMode_ = EditMode::None;
    pending_.clear();
}

void DataControl::Delete() {
    ensureOpen();
    if (Eof()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    if (currentDeleted_) throw DbError(ErrNo::DeletedRecord, QStringLiteral("Record is deleted."));
    sqlite3_stmt* st = db_.cached(QStringLiteral("DELETE FROM \"%1\" WHERE rowid=?").arg(table_));
    sqlite3_bind_int64(st, 1, ids_[static_cast<size_t>(pos_)]);
    const int rc = db_.step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) db_.fail(rc);
    ids_.erase(ids_.begin() + pos_);
    currentDeleted_ = true;
    cachedRowId_ = -1;
}
