#include "data/database.h"
#include "support/catalogue.h"

namespace {

class StatementCache : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(db.open(catalogue.path()).message, ""); }
    TempCatalogue catalogue;
    Database db;
};

// A handle that goes mid-read leaves no read open: the file can be written by another connection.
TEST_F(StatementCache, AHandleEndsItsReadWhenItGoes) {
    db.exec("INSERT INTO Compositor (Apellidos) VALUES ('a'), ('b')");
    {
        CachedStatement st = db.cached("SELECT Apellidos FROM Compositor");
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
        EXPECT_TRUE(sqlite3_stmt_busy(st.get()));
    }
    sqlite3_stmt* busy = nullptr;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        if (sqlite3_stmt_busy(s)) busy = s;
    EXPECT_EQ(busy, nullptr);
    // Also when its scope is left by an exception.
    try {
        CachedStatement st = db.cached("SELECT Apellidos FROM Compositor");
        sqlite3_step(st.get());
        throw std::runtime_error("left");
    } catch (const std::runtime_error&) {
    }
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        EXPECT_FALSE(sqlite3_stmt_busy(s));
}

// The same text comes back bound afresh: the bindings of the last use are gone.
TEST_F(StatementCache, TheSameTextComesBackResetAndUnbound) {
    db.exec("INSERT INTO Compositor (Apellidos) VALUES ('a')");
    sqlite3_stmt* first = nullptr;
    {
        CachedStatement st = db.cached("SELECT count(*) FROM Compositor WHERE Apellidos=?");
        first = st.get();
        sqlite3_bind_text(st.get(), 1, "a", -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st.get(), 0), 1);
    }
    CachedStatement again = db.cached("SELECT count(*) FROM Compositor WHERE Apellidos=?");
    EXPECT_EQ(again.get(), first);
    ASSERT_EQ(sqlite3_step(again.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(again.get(), 0), 0); // NULL matches nothing
}

// A cache that fills up while a statement is lent out keeps that statement: the holder can still run it.
TEST_F(StatementCache, AFullCacheKeepsWhatIsLentOut) {
    db.exec("INSERT INTO Compositor (Apellidos) VALUES ('a'), ('b'), ('c')");
    CachedStatement held = db.cached("SELECT Apellidos FROM Compositor ORDER BY rowid");
    ASSERT_EQ(sqlite3_step(held.get()), SQLITE_ROW);
    for (int i = 0; i < 300; ++i) {
        CachedStatement other = db.cached(QStringLiteral("SELECT %1").arg(i));
        ASSERT_EQ(sqlite3_step(other.get()), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(other.get(), 0), i);
    }
    QStringList rest;
    while (sqlite3_step(held.get()) == SQLITE_ROW)
        rest << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(held.get(), 0)));
    EXPECT_EQ(rest, QStringList({"b", "c"}));
}

} // namespace
