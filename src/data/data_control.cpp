#include "data_control.h"

#include "errors.h"
#include "kinds.h"
#include "read_ahead.h"
#include "record_source.h"
#include "value_text.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

DataControl::DataControl(Database& db, const QString& designSource)
    : db_(db), recordSource_(designSource), activeSource_(designSource) {}

namespace {

QString quotedName(const QString& name) {
    return '"' + QString(name).replace('"', QLatin1String("\"\"")) + '"';
}

// The first column of the first row of a query; none without a row or value (the highest id of an empty
// table). Throws DbError.
std::optional<std::int64_t> scalar(Database& db, const QString& sql) {
    Statement st = db.prepare(sql);
    const int rc = db.step(st.get());
    if (rc == SQLITE_ROW && sqlite3_column_type(st.get(), 0) != SQLITE_NULL)
        return sqlite3_column_int64(st.get(), 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) db.fail(rc);
    return std::nullopt;
}

std::optional<std::int64_t> highestId(Database& db, const QString& quotedTable) {
    return scalar(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedTable));
}

// Whether a value given for a column is stored as no value (NULL): an empty one for a link to a row of
// another table, where any number could be a record's key. (The Recording's Composer, Work and Format fields
// are never given an empty value: they store -1 for no link, as the catalogue always has.)
bool storedAsNoValue(const QString& table, const QString& column, const QString& value) {
    if (!value.trimmed().isEmpty()) return false;
    const KindDef* kind = Kinds::byTable(table);
    const ColumnDef* c = kind ? kind->column(column) : nullptr;
    return c && c->kind == ValueKind::LinkId;
}

// Appends the first column of every row. Throws DbError.
void readIds(Database& db, sqlite3_stmt* st, std::vector<std::int64_t>* ids) {
    int rc;
    while ((rc = db.step(st)) == SQLITE_ROW)
        ids->push_back(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE) db.fail(rc);
}

} // namespace

void DataControl::Refresh() {
    RecordSourcePlan plan;
    QString why;
    if (!planRecordSource(recordSource_, &plan, &why)) {
        recordSource_ = activeSource_;
        throw DbError(SQLITE_ERROR, why);
    }
    Set set;
    bool reread = true;
    Database::ChangeStamp now;
    try {
        if (!db_.table(plan.table))
            throw DbError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(plan.table));
        // Taken before the set is read: a change made meanwhile only makes the next Refresh read again.
        now = db_.changeStamp(plan.table);
        if (open_ && sameSet(plan) && stampsFollow(now)) reread = !bringUpToDate(plan, now, &set);
        if (reread) set = readSet(plan, now);
    } catch (const DbError&) {
        recordSource_ = activeSource_;
        throw;
    }
    if (reread) {
        ids_ = std::move(set.ids);
        idsRead_ = set.idsRead;
        counted_ = set.counted;
        lastCountedId_ = set.lastCountedId;
    } else {
        applyChange(set);
    }
    tableMax_ = set.tableMax;
    tableMaxKnown_ = true;
    plan_ = plan;
    stamp_ = now;
    lastWrite_ = Write();
    info_ = db_.table(plan.table);
    table_ = info_->name;
    rowSql_ = QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quotedName(table_));
    activeSource_ = recordSource_;
    open_ = true;
    pos_ = 0;
    currentDeleted_ = false;
    cachedRowId_.reset();
    editMode_ = EditMode::None;
    pending_.clear();
}

bool DataControl::sameSet(const RecordSourcePlan& plan) const {
    if (!plan.singleTable || plan.table.compare(plan_.table, Qt::CaseInsensitive) != 0) return false;
    return plan.keysetSql == plan_.keysetSql || (plan.wholeTable && plan_.wholeTable);
}

// The set in force was read at stamp_; since then the table is unchanged, or changed by this control's
// last write alone.
bool DataControl::stampsFollow(const Database::ChangeStamp& now) const {
    if (now == stamp_) return true;
    const Write& w = lastWrite_;
    return w.valid && w.before == stamp_ && w.after == now && w.after.epoch == w.before.epoch &&
           w.after.rowsWritten == w.before.rowsWritten + 1;
}

DataControl::Set DataControl::readSet(const RecordSourcePlan& plan, const Database::ChangeStamp& now) {
    Set set;
    if (plan.wholeTable) {
        const QString table = quotedName(plan.table);
        // A control that goes back and forth between a query and its whole table (the Recording windows'
        // relation tables) counts the table again only when it has changed since it was last counted. The
        // table's last row id, one step into its key, is still read: it confirms the count kept, and the file
        // is read as by any Refresh.
        WholeCount& known = wholeCount_;
        if (known.valid && known.stamp == now && known.table.compare(plan.table, Qt::CaseInsensitive) == 0 &&
            highestId(db_, table) == known.lastId) {
            set.counted = known.counted;
            set.tableMax = known.lastId;
            set.lastCountedId = known.lastId.value_or(0);
            set.idsRead = set.counted == 0;
            return set;
        }
        // Counted now, a pass over every page of the table; the ids are read when a row is first needed.
        {
            const ReadAhead ahead(db_.handle());
            set.counted = scalar(db_, QStringLiteral("SELECT count(*) FROM %1").arg(table)).value_or(0);
        }
        if (set.counted != 0) {
            set.tableMax = highestId(db_, table);
            set.lastCountedId = set.tableMax.value_or(0);
            set.idsRead = false;
        }
        known = {true, plan.table, now, set.counted, set.tableMax};
        return set;
    }
    set.tableMax = highestId(db_, quotedName(plan.table));
    Statement st = db_.prepare(plan.keysetSql);
    readIds(db_, st.get(), &set.ids);
    if (set.ids.capacity() > set.ids.size() + set.ids.size() / 8) set.ids.shrink_to_fit();
    return set;
}

// Works out what this control's last write did to the set; false when only running the source again can tell.
// Nothing changes until Refresh applies the result.
bool DataControl::bringUpToDate(const RecordSourcePlan& plan, const Database::ChangeStamp& now, Set* change) {
    change->kind = Set::Keep;
    const Write& w = lastWrite_;
    // The table is read all the same, for its last row: a row added that the stamps missed reads the
    // source again, and a table that cannot be read fails the Refresh as a full read would.
    const bool added = now != stamp_ && w.mode == EditMode::Add;
    change->tableMax = highestId(db_, quotedName(plan.table));
    const HighestId expected = added && (!tableMax_ || *tableMax_ < w.rowId) ? w.rowId : tableMax_;
    if (!tableMaxKnown_ || change->tableMax != expected) return false;
    if (now == stamp_) return true;
    if (w.mode == EditMode::Add) {
        if (plan.wholeTable) {
            // The rows after the last one held (all of them when it held none): the new one.
            const std::optional<std::int64_t> last = !idsRead_      ? std::optional(lastCountedId_)
                                                     : ids_.empty() ? std::nullopt
                                                                    : std::optional(ids_.back());
            CachedStatement st = db_.cached(
                QStringLiteral("SELECT rowid FROM %1 %2ORDER BY rowid")
                    .arg(quotedName(plan.table), last ? QStringLiteral("WHERE rowid>? ") : QString()));
            if (last) sqlite3_bind_int64(st.get(), 1, *last);
            readIds(db_, st.get(), &change->ids);
            change->kind = Set::Append;
            return true;
        }
        if (!isMember(plan, w.rowId)) return true;
        // Without an ORDER BY the newest row comes last; with one, its place takes the whole source.
        if (plan.ordered || !idsRead_ || (!ids_.empty() && w.rowId <= ids_.back())) return false;
        change->kind = Set::Append;
        change->ids.push_back(w.rowId);
        return true;
    }
    // A changed row: only a value the source reads can move it in, out or about.
    if (plan.wholeTable || (!w.filterTouched && !w.orderTouched)) return true;
    if (!idsRead_) return false;
    const bool wasIn = findId(w.rowId) != ids_.end();
    const bool nowIn = w.filterTouched ? isMember(plan, w.rowId) : wasIn;
    if (!wasIn) return !nowIn; // a row the set did not hold joins it: its place takes the whole source
    if (nowIn) return !w.orderTouched;
    change->kind = Set::Remove;
    change->ids.push_back(w.rowId);
    return true;
}

std::vector<std::int64_t>::iterator DataControl::findId(std::int64_t id) {
    if (!plan_.ordered) {
        // In order of insertion the ids ascend.
        auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
        return it != ids_.end() && *it == id ? it : ids_.end();
    }
    if (hasCurrent() && ids_[static_cast<size_t>(pos_)] == id) return ids_.begin() + pos_;
    return std::find(ids_.begin(), ids_.end(), id);
}

void DataControl::applyChange(const Set& change) {
    switch (change.kind) {
    case Set::Read:
    case Set::Keep:
        break;
    case Set::Append:
        if (change.ids.empty()) break;
        if (!idsRead_) {
            counted_ += static_cast<std::int64_t>(change.ids.size());
            lastCountedId_ = change.ids.back();
            break;
        }
        if (ids_.size() + change.ids.size() > ids_.capacity())
            ids_.reserve(ids_.size() + change.ids.size() + ids_.size() / 8 + 16);
        ids_.insert(ids_.end(), change.ids.begin(), change.ids.end());
        break;
    case Set::Remove: {
        const auto it = findId(change.ids.front());
        if (it != ids_.end()) ids_.erase(it);
        break;
    }
    }
}

// Whether the row belongs to the set the source yields now. Throws DbError.
bool DataControl::isMember(const RecordSourcePlan& plan, std::int64_t rowId) {
    if (plan.memberSql.isEmpty()) return true;
    CachedStatement st = db_.cached(plan.memberSql);
    sqlite3_bind_int64(st.get(), 1, rowId);
    const int rc = db_.step(st.get());
    st.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) db_.fail(rc);
    return rc == SQLITE_ROW;
}

// Reads the row's stored values of the columns the source reads and notes which ones the write changes.
// A row no longer there counts as changed everywhere; a read that fails throws DbError.
void DataControl::sourceValuesTouched(const std::vector<std::pair<int, QString>>& values, Write* w) {
    std::vector<std::pair<int, QString>> read;
    for (const auto& v : values) {
        const QString name = info_->columns[v.first].name.toLower();
        if (plan_.filterNames.contains(name) || plan_.orderNames.contains(name)) read.push_back(v);
    }
    if (read.empty()) return;
    CachedStatement handle = db_.cached(rowSql_);
    sqlite3_stmt* st = handle.get();
    sqlite3_bind_int64(st, 1, editRowId_);
    const int rc = db_.step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) db_.fail(rc); // the write is not made on a guess
    if (rc == SQLITE_DONE) {
        w->filterTouched = w->orderTouched = true;
        return;
    }
    for (const auto& [index, value] : read) {
        bool same;
        if (info_->columns[index].numeric) {
            same = sqlite3_column_type(st, index) == SQLITE_INTEGER &&
                   sqlite3_column_int64(st, index) == *ValueText::toInteger(value);
        } else {
            const QByteArray utf8 = value.toUtf8();
            same = sqlite3_column_type(st, index) == SQLITE_TEXT &&
                   sqlite3_column_bytes(st, index) == utf8.size() &&
                   std::memcmp(sqlite3_column_text(st, index), utf8.constData(), utf8.size()) == 0;
        }
        if (same) continue;
        const QString name = info_->columns[index].name.toLower();
        if (plan_.filterNames.contains(name)) w->filterTouched = true;
        if (plan_.orderNames.contains(name)) w->orderTouched = true;
    }
}

void DataControl::ensureOpen() {
    if (!open_) Refresh();
}

std::optional<std::int64_t> DataControl::currentRowId() {
    if (!hasCurrent()) return std::nullopt;
    ensureIds();
    if (pos_ >= static_cast<std::int64_t>(ids_.size())) return std::nullopt;
    return ids_[static_cast<size_t>(pos_)];
}

// Reads the ids of a whole table counted at Refresh: the rows counted then are those up to the highest id
// counted, as rows added since come after it. While the table is as counted, those are all its rows, and
// when as many ids run from its lowest to the highest counted as rows were counted, they are exactly those
// ids: nothing needs reading (a table only ever added to, the common case, is read at no cost).
void DataControl::ensureIds() {
    if (idsRead_) return;
    const QString table = quotedName(table_);
    const bool asCounted = counted_ > 0 && db_.changeStamp(table_) == stamp_;
    if (asCounted) {
        const std::optional<std::int64_t> first =
            scalar(db_, QStringLiteral("SELECT min(rowid) FROM %1").arg(table));
        // Unsigned: the span of any two ids fits, whatever their signs.
        const std::uint64_t span =
            static_cast<std::uint64_t>(lastCountedId_) - static_cast<std::uint64_t>(first.value_or(0));
        if (first && *first <= lastCountedId_ && span == static_cast<std::uint64_t>(counted_ - 1)) {
            std::vector<std::int64_t> ids(static_cast<size_t>(counted_));
            // Counted up in unsigned steps: the last one may be the largest id a row can have.
            std::generate(ids.begin(), ids.end(), [next = static_cast<std::uint64_t>(*first)]() mutable {
                return static_cast<std::int64_t>(next++);
            });
            ids_ = std::move(ids);
            idsRead_ = true;
            return;
        }
    }
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<size_t>(counted_ + counted_ / 64 + 16));
    Statement st = db_.prepare(
        asCounted ? QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(table)
                  : QStringLiteral("SELECT rowid FROM %1 WHERE rowid<=? ORDER BY rowid").arg(table));
    if (!asCounted) sqlite3_bind_int64(st.get(), 1, lastCountedId_);
    {
        const ReadAhead ahead(db_.handle());
        readIds(db_, st.get(), &ids);
    }
    ids_ = std::move(ids);
    idsRead_ = true;
}

std::int64_t DataControl::AbsolutePosition() const {
    return hasCurrent() ? pos_ : -1;
}

void DataControl::setAbsolutePosition(std::int64_t position) {
    if (position < 0 || position >= RecordCount())
        throw DbError(ErrNo::InvalidArgument, QStringLiteral("Invalid argument."));
    pos_ = position;
    currentDeleted_ = false;
}

void DataControl::MoveFirst() {
    ensureOpen();
    if (RecordCount() == 0) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    pos_ = 0;
    currentDeleted_ = false;
}

void DataControl::MoveLast() {
    ensureOpen();
    if (RecordCount() == 0) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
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
    const std::optional<std::int64_t> id = currentRowId();
    if (id && id == cachedRowId_) return;
    row_.clear();
    cachedRowId_.reset();
    if (!id) return;
    CachedStatement handle = db_.cached(rowSql_);
    sqlite3_stmt* st = handle.get();
    sqlite3_bind_int64(st, 1, *id);
    const int rc = db_.step(st);
    if (rc == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        row_.reserve(n);
        for (int c = 0; c < n; ++c)
            row_.push_back(ValueText::fromColumn(st, c));
    } else if (rc != SQLITE_DONE) {
        // A row that could not be read is no row at all: nothing is kept of it, and the next read tries
        // again.
        db_.fail(rc);
    } else {
        // The set holds a row its table no longer has. This program removes a row only through the set that
        // holds it, so another program removed it: the file changed under this one, and is told so. A record
        // that is gone is never shown as an empty one.
        db_.checkUnchanged();
        throw DbError(ErrNo::DeletedRecord, QStringLiteral("Record is deleted."));
    }
    handle.reset();
    cachedRowId_ = id;
}

// The column is looked up as setField looks it up: the set is read first when the control has none open,
// and a column the table does not have is the program's mistake, raised.
QString DataControl::fieldText(const QString& column) {
    const int index = tableInfo().columnIndex(column);
    if (index < 0) throw DbError(ErrNo::ItemNotFound, QStringLiteral("Item not found in this collection."));
    if (!hasCurrent()) return QString();
    loadCurrentRow();
    return index < static_cast<int>(row_.size()) ? row_[index] : QString();
}

void DataControl::AddNew() {
    ensureOpen();
    editMode_ = EditMode::Add;
    pending_.clear();
}

void DataControl::Edit() {
    ensureOpen();
    const std::optional<std::int64_t> id = currentRowId();
    if (!id) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    editMode_ = EditMode::Edit;
    editRowId_ = *id;
    pending_.clear();
}

void DataControl::setField(const QString& column, const QString& value) {
    const Database::TableInfo& info = tableInfo();
    const int index = info.columnIndex(column);
    if (index < 0) throw DbError(ErrNo::ItemNotFound, QStringLiteral("Item not found in this collection."));
    if (editMode_ == EditMode::None)
        throw DbError(ErrNo::UpdateWithoutAddNew,
                      QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (info.columns[index].numeric && !ValueText::toInteger(value))
        throw DbError(ErrNo::DataTypeConversion, QStringLiteral("Data type conversion error."));
    for (auto& p : pending_)
        if (p.first == index) {
            p.second = value; // the later value of the same column wins
            return;
        }
    pending_.emplace_back(index, value);
}

void DataControl::Update() {
    if (editMode_ == EditMode::None)
        throw DbError(ErrNo::UpdateWithoutAddNew,
                      QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const Database::TableInfo& info = tableInfo();
    const EditMode mode = editMode_;
    auto values = std::move(pending_);
    editMode_ = EditMode::None;
    pending_.clear();
    if (mode == EditMode::Edit && values.empty()) return; // nothing to change

    const QString quotedTable = quotedName(table_);
    QStringList names;
    for (const auto& [index, value] : values)
        names << '"' + info.columns[index].name + '"';
    QString sql;
    if (mode == EditMode::Add) {
        if (values.empty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable);
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quotedTable, names.join(", "), marks.join(", "));
        }
    } else {
        QStringList sets;
        for (const QString& n : names)
            sets << n + "=?";
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quotedTable, sets.join(", "));
    }
    CachedStatement handle = db_.cached(sql);
    sqlite3_stmt* st = handle.get();
    int param = 1;
    for (const auto& [index, value] : values) {
        if (storedAsNoValue(table_, info.columns[index].name, value))
            sqlite3_bind_null(st, param++);
        else if (info.columns[index].numeric)
            sqlite3_bind_int64(st, param++, *ValueText::toInteger(value));
        else {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(st, param++, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
    }
    if (mode == EditMode::Edit) sqlite3_bind_int64(st, param, editRowId_);
    // What the next Refresh needs to tell what this write did to the set.
    Write w;
    w.mode = mode;
    if (mode == EditMode::Edit && open_ && plan_.singleTable && !plan_.wholeTable)
        sourceValuesTouched(values, &w);
    lastWrite_ = Write();
    w.before = db_.changeStamp(table_);
    const int rc = db_.step(st);
    handle.reset();
    if (rc != SQLITE_DONE) {
        if (mode == EditMode::Add && (rc & 0xFF) == SQLITE_FULL && keysRunOut())
            throw DbError(ErrNo::KeysRunOut, QStringLiteral("The table's keys have run out."));
        db_.fail(rc);
    }
    if (mode == EditMode::Edit && sqlite3_changes(db_.handle()) == 0)
        throw DbError(ErrNo::DeletedRecord, QStringLiteral("Record is deleted."));
    w.after = db_.changeStamp(table_);
    w.rowId = mode == EditMode::Add ? sqlite3_last_insert_rowid(db_.handle()) : editRowId_;
    w.valid = true;
    lastWrite_ = w;
    cachedRowId_.reset();
}

// Whether the table can give no new row a key: its keys reached the largest a row can have, among its rows or
// in the engine's record of the keys it gave. The engine tells that as a full disk. A look that fails tells
// nothing.
bool DataControl::keysRunOut() {
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    try {
        if (highestId(db_, quotedName(table_)) == Largest) return true;
        CachedStatement st =
            db_.cached(QStringLiteral("SELECT max(seq) FROM sqlite_sequence WHERE lower(name)=?"));
        const QByteArray name = table_.toLower().toUtf8();
        sqlite3_bind_text(st.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        const int rc = db_.step(st.get());
        const bool runOut = rc == SQLITE_ROW && sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER &&
                            sqlite3_column_int64(st.get(), 0) == Largest;
        st.reset();
        return runOut;
    } catch (const DbError&) {
        return false;
    }
}

void DataControl::CancelUpdate() {
    editMode_ = EditMode::None;
    pending_.clear();
}

void DataControl::Delete() {
    ensureOpen();
    if (Eof()) throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    if (currentDeleted_) throw DbError(ErrNo::DeletedRecord, QStringLiteral("Record is deleted."));
    const Database::ChangeStamp before = db_.changeStamp(table_);
    // The last row of a whole table counted but not read (the Add window's Undo) is the highest id counted
    // while the table is as counted; the other rows need the ids.
    const bool lastCounted = !idsRead_ && pos_ == counted_ - 1 && before == stamp_;
    if (!lastCounted) ensureIds();
    if (!lastCounted && pos_ >= static_cast<std::int64_t>(ids_.size()))
        throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("No current record."));
    CachedStatement st = db_.cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedName(table_)));
    sqlite3_bind_int64(st.get(), 1, lastCounted ? lastCountedId_ : ids_[static_cast<size_t>(pos_)]);
    lastWrite_ = Write();
    const int rc = db_.step(st.get());
    st.reset();
    if (rc != SQLITE_DONE) db_.fail(rc);
    const std::int64_t deleted = lastCounted ? lastCountedId_ : ids_[static_cast<size_t>(pos_)];
    // Counted sets keep their highest id as the bound of the rows they hold: the deleted row is gone.
    if (lastCounted)
        --counted_;
    else
        ids_.erase(ids_.begin() + pos_);
    if (deleted == tableMax_) {
        sqlite3_stmt* max = nullptr;
        const QByteArray sql = QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(table_)).toUtf8();
        tableMaxKnown_ = false;
        if (sqlite3_prepare_v2(db_.handle(), sql.constData(), -1, &max, nullptr) == SQLITE_OK &&
            sqlite3_step(max) == SQLITE_ROW) {
            tableMax_ =
                sqlite3_column_type(max, 0) == SQLITE_NULL ? HighestId() : sqlite3_column_int64(max, 0);
            tableMaxKnown_ = true;
        }
        sqlite3_finalize(max);
    }
    // A set in force that loses the row the table lost is still what the source yields.
    const Database::ChangeStamp after = db_.changeStamp(table_);
    if (before == stamp_ && after.epoch == before.epoch && after.rowsWritten == before.rowsWritten + 1)
        stamp_ = after;
    currentDeleted_ = true;
    cachedRowId_.reset();
}
