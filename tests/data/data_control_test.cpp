#include "data/data_control.h"
#include "data/errors.h"
#include "support/bad_catalogues.h"
#include "support/data_fixture.h"
#include "support/hang_watch.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace {

class DataControlTest : public DataTest {
  protected:
    DataControl& composers() { return data->formBasesDatos.Data(0); }

    void addComposers(const QStringList& surnames) {
        for (const QString& s : surnames)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('%1')")
                    .arg(QString(s).replace("'", "''")));
    }

    QStringList surnamesOf(DataControl& d) {
        QStringList out;
        if (d.RecordCount() == 0) return out;
        d.MoveFirst();
        while (!d.Eof()) {
            out << d.fieldText("Apellidos");
            d.MoveNext();
        }
        return out;
    }

    QStringList select(const QString& source) {
        composers().setRecordSource(source);
        composers().Refresh();
        return surnamesOf(composers());
    }
};

TEST_F(DataControlTest, EmptySetHasNoCurrentRow) {
    DataControl& d = composers();
    d.Refresh();
    EXPECT_EQ(d.RecordCount(), 0);
    EXPECT_TRUE(d.Eof());
    EXPECT_EQ(d.AbsolutePosition(), -1);
    EXPECT_EQ(d.fieldText("Apellidos"), "");
    EXPECT_EQ(data->formBasesDatos.boundText("BDReg1ComApe"), "");
    try {
        d.MoveLast();
        FAIL() << "MoveLast on an empty set";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNo::NoCurrentRecord);
    }
}

TEST_F(DataControlTest, MovesAndPositions) {
    addComposers({"Bach", "Mozart", "Haydn"});
    DataControl& d = composers();
    d.Refresh();
    EXPECT_EQ(d.RecordCount(), 3);
    EXPECT_EQ(d.AbsolutePosition(), 0);
    d.MoveLast();
    EXPECT_EQ(d.fieldText("apellidos"), "Haydn"); // column names ignore case
    d.setAbsolutePosition(1);
    EXPECT_EQ(data->formBasesDatos.boundText("BDReg1ComApe"), "Mozart");
    d.MoveNext();
    d.MoveNext();
    EXPECT_TRUE(d.Eof());
    EXPECT_THROW(d.MoveNext(), DbError);
    EXPECT_THROW(d.setAbsolutePosition(3), DbError);
    EXPECT_THROW(d.setAbsolutePosition(-1), DbError);
}

TEST_F(DataControlTest, RecordSourceIsKeptVerbatimAndFailedRefreshKeepsTheSetInForce) {
    addComposers({"Bach", "Mozart"});
    DataControl& d = composers();
    d.setRecordSource("SELECT * FROM Compositor WHERE Apellidos='Bach' ");
    d.Refresh();
    EXPECT_EQ(d.RecordSource(), "SELECT * FROM Compositor WHERE Apellidos='Bach' ");
    EXPECT_EQ(d.RecordCount(), 1);
    d.setRecordSource("SELECT * FROM Compositor WHERE Nada=1");
    EXPECT_THROW(d.Refresh(), DbError);
    EXPECT_EQ(d.RecordSource(), "SELECT * FROM Compositor WHERE Apellidos='Bach' ");
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.fieldText("Apellidos"), "Bach");
}

TEST_F(DataControlTest, InsertionOrderWithoutOrderByAndForTies) {
    addComposers({"b", "A", "c", "a", "B"});
    EXPECT_EQ(select("Compositor"), QStringList({"b", "A", "c", "a", "B"}));
    // Ties of a case-blind order keep the order of insertion.
    EXPECT_EQ(select("SELECT * FROM Compositor ORDER BY Apellidos"), QStringList({"A", "a", "b", "B", "c"}));
    EXPECT_EQ(select("SELECT * FROM Compositor ORDER BY Apellidos DESC"),
              QStringList({"c", "b", "B", "A", "a"}));
    // Deleting in between does not disturb the order; the last row is the newest.
    sql("DELETE FROM Compositor WHERE Apellidos='c'");
    addComposers({"d"});
    EXPECT_EQ(select("SELECT * FROM Compositor "), QStringList({"b", "A", "a", "B", "d"}));
}

TEST_F(DataControlTest, KeysAreNeverReused) {
    addComposers({"Bach", "Mozart"});
    const QString lastId = scalar("SELECT max(Id) FROM Compositor");
    sql("DELETE FROM Compositor"); // even the top row
    addComposers({"Haydn"});
    EXPECT_GT(scalar("SELECT Id FROM Compositor").toLongLong(), lastId.toLongLong());
    // Nor after compaction.
    const QString copy = QDir(catalogue.folder()).filePath("copy.mdb");
    sql(QStringLiteral("VACUUM INTO '%1'").arg(copy));
    const QString before = scalar("SELECT Id FROM Compositor");
    data->db.close();
    QFile::remove(catalogue.path());
    QFile::rename(copy, catalogue.path());
    openData();
    EXPECT_EQ(scalar("SELECT Id FROM Compositor"), before);
    addComposers({"Haendel"});
    EXPECT_GT(scalar("SELECT max(Id) FROM Compositor").toLongLong(), before.toLongLong());
}

TEST_F(DataControlTest, CaseRulesOfComparisonsAndOrder) {
    addComposers({"Élgar", "elgar", "Ëlgar", "Zelenka", "ábel"});
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Apellidos = 'ELGAR'"), QStringList({"elgar"}));
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Apellidos = 'élgar'"), QStringList({"Élgar"}));
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Apellidos < 'F' ORDER BY Apellidos"),
              QStringList({"ábel", "elgar", "Élgar", "Ëlgar"}));
    EXPECT_EQ(select("SELECT * FROM Compositor ORDER BY Apellidos")[4], "Zelenka");
}

TEST_F(DataControlTest, LikeInQueriesAndNumbersAsNumbers) {
    sql("INSERT INTO Compositor (Apellidos, Fecha1) VALUES ('Bach', 1685), ('Offenbach', 1819), ('Berg', "
        "885)");
    sql("INSERT INTO Compositor (Nombre) VALUES ('no surname')");
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Apellidos LIKE '*ACH'"),
              QStringList({"Bach", "Offenbach"}));
    // NULL is neither LIKE nor NOT LIKE.
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Apellidos NOT LIKE 'b*'"), QStringList({"Offenbach"}));
    // Numbers match as their decimal text, and compare as numbers.
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Fecha1 LIKE '18##'"), QStringList({"Offenbach"}));
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE Fecha1 > 900"), QStringList({"Bach", "Offenbach"}));
    composers().setRecordSource("SELECT * FROM Compositor WHERE Apellidos LIKE '[ab'");
    EXPECT_THROW(composers().Refresh(), DbError);
}

TEST_F(DataControlTest, LongOrListsRunOrSayTooComplex) {
    addComposers({"a", "b", "c"});
    QString terms;
    for (int i = 1; i <= 3000; ++i)
        terms += (i > 1 ? " OR " : "") + QStringLiteral("Id=%1").arg(i);
    EXPECT_EQ(select("SELECT * FROM Compositor WHERE (" + terms + ")").size(), 3);
    // A run mixed with AND cannot be rewritten; the parser's limit then shows as 3360.
    QString mixed;
    for (int i = 1; i <= 3000; ++i)
        mixed += (i > 1 ? " OR " : "") + QStringLiteral("(Id=%1 AND Fecha1=0)").arg(i);
    composers().setRecordSource("SELECT * FROM Compositor WHERE " + mixed);
    try {
        composers().Refresh();
        FAIL() << "expected a too-complex query";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNo::QueryTooComplex);
    }
}

TEST_F(DataControlTest, TextIsStoredByteForByte) {
    const QStringList values = {
        "O'Brien \"the\" \\ back",     "# * ? [a] %_", "Dvořák – 漢字 🎻", "line1\r\nline2\rline3\n",
        QString(25000, QChar(0x00E9)), // 25,000 characters of notes
    };
    DataControl& d = composers();
    d.Refresh();
    for (const QString& v : values) {
        d.AddNew();
        d.setField("Notas", v);
        d.setField("Apellidos", v.left(50));
        d.Update();
    }
    d.Refresh();
    ASSERT_EQ(d.RecordCount(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        d.setAbsolutePosition(i);
        EXPECT_EQ(d.fieldText("Notas"), values[i]) << i;
        EXPECT_EQ(d.fieldText("Apellidos"), values[i].left(50));
    }
}

TEST_F(DataControlTest, NumericColumnsTakeOnlyNumbers) {
    DataControl& d = composers();
    d.Refresh();
    d.AddNew();
    d.setField("Apellidos", "Bach");
    d.setField("Fecha1", ""); // empty is 0
    d.setField("Fecha2", " 1750 ");
    try {
        d.setField("Fecha2", "17a");
        FAIL() << "a non-number in a numeric column";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNo::DataTypeConversion);
    }
    try {
        d.setField("NoSuchColumn", "x");
        FAIL() << "an unknown column";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNo::ItemNotFound);
    }
    d.Update();
    EXPECT_EQ(scalar("SELECT typeof(Fecha1) || ':' || Fecha1 || ':' || typeof(Fecha2) || ':' || Fecha2 FROM "
                     "Compositor"),
              "integer:0:integer:1750");
}

TEST_F(DataControlTest, DeleteThenMoveNextReachesTheFollowingRow) {
    addComposers({"a", "b", "c"});
    DataControl& d = composers();
    d.Refresh();
    d.setAbsolutePosition(1);
    d.Delete();
    EXPECT_EQ(d.RecordCount(), 2);
    d.MoveNext();
    EXPECT_EQ(d.fieldText("Apellidos"), "c");
    d.Delete();
    d.MoveNext();
    EXPECT_TRUE(d.Eof());
    EXPECT_THROW(d.Delete(), DbError);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor"), QStringList({"a"}));
}

// A column's text is empty only where there is no row to read: no current row, or the row this control
// removed. A column the table does not have is the program's mistake, and a row another program removed under
// the control is a file changed under the program: both fail, as a read that fails does, and are never read
// as an empty record. A control whose set is not open yet reads it first, as setField does.
TEST_F(DataControlTest, AColumnReadsEmptyOnlyWhereThereIsNoRow) {
    auto nothing = [](DataControl&) {};
    auto pastTheEnd = [](DataControl& d) {
        d.MoveLast();
        d.MoveNext();
    };
    struct Case {
        const char* name;
        const char*
            source; // a control of the test's own, not open yet; nullptr: the Composers' control, open
        std::function<void(DataControl&)> before;
        QString column;
        int error; // 0: the read gives text
        QString text;
    } cases[] = {
        {"the current row", nullptr, nothing, "Apellidos", 0, "Bach"},
        {"no current row", nullptr, pastTheEnd, "Apellidos", 0, ""},
        {"an empty set", nullptr,
         [](DataControl& d) {
             d.setRecordSource("SELECT * FROM Compositor WHERE Apellidos = 'Nobody'");
             d.Refresh();
         },
         "Apellidos", 0, ""},
        {"the row this control removed", nullptr, [](DataControl& d) { d.Delete(); }, "Apellidos", 0, ""},
        {"a column the table does not have", nullptr, nothing, "Apellido", ErrNo::ItemNotFound, ""},
        {"a column the table does not have, no current row", nullptr, pastTheEnd, "Apellido",
         ErrNo::ItemNotFound, ""},
        {"a set not open yet", "SELECT * FROM Compositor ORDER BY Apellidos DESC", nothing, "Apellidos", 0,
         "Mozart"},
        {"a set not open yet that cannot be read", "SELECT * FROM Compositor",
         [this](DataControl&) { data->db.faultHook = [](const QString&) { return SQLITE_IOERR_READ; }; },
         "Apellidos", SQLITE_IOERR_READ, ""},
        // The set's row ids are read, the row is not.
        {"a row another program removed", nullptr,
         [this](DataControl& d) {
             d.currentRowId();
             BadCatalogues::runSql(catalogue.path(), "DELETE FROM Compositor WHERE Apellidos = 'Bach'");
         },
         "Apellidos", SQLITE_READONLY_DBMOVED, ""},
        {"a row removed beside the control", nullptr,
         [this](DataControl& d) {
             d.currentRowId();
             sql("DELETE FROM Compositor WHERE Apellidos = 'Bach'");
         },
         "Apellidos", ErrNo::DeletedRecord, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openData(); // the file as this program left it
        sql("DELETE FROM Compositor");
        addComposers({"Bach", "Mozart"});
        openData();
        std::unique_ptr<DataControl> own;
        if (c.source) own = std::make_unique<DataControl>(data->db, c.source);
        DataControl& d = own ? *own : composers();
        c.before(d);
        try {
            EXPECT_EQ(d.fieldText(c.column), c.text);
            EXPECT_EQ(c.error, 0) << "read without a failure";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
        data->db.faultHook = nullptr;
    }
}

// Every id a row can have is a row's: the smallest, negative ones, 0 and the largest are read, changed and
// deleted like any other, in a whole table (counted, its ids read at the first row needed) as in a query.
TEST_F(DataControlTest, RowsOfAnyIdAreReadChangedAndDeleted) {
    const QStringList ids = {"-9223372036854775808", "-30", "0", "9223372036854775805", "9223372036854775806",
                             "9223372036854775807"};
    const QStringList sources = {"Compositor", "SELECT * FROM Compositor WHERE Apellidos LIKE 'S*'",
                                 "SELECT * FROM Compositor ORDER BY Apellidos DESC"};
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        sql("DELETE FROM Compositor");
        for (int i = 0; i < ids.size(); ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Id, Apellidos) VALUES (%1, 'S%2')")
                    .arg(ids[i])
                    .arg(i));
        openData();
        DataControl& d = composers();
        d.setRecordSource(source);
        d.Refresh();
        ASSERT_EQ(d.RecordCount(), ids.size());
        QStringList shown;
        for (std::int64_t p = 0; p < d.RecordCount(); ++p) {
            d.setAbsolutePosition(p);
            EXPECT_EQ(QString::number(d.currentRowId().value()), d.fieldText("Id"));
            shown << d.fieldText("Id") + ':' + d.fieldText("Apellidos");
        }
        QStringList want;
        for (int i = 0; i < ids.size(); ++i)
            want << ids[i] + QStringLiteral(":S%1").arg(i);
        if (source.endsWith("DESC")) std::reverse(want.begin(), want.end());
        EXPECT_EQ(shown, want);
        // Each row changed through the control, then deleted: only that row, each time.
        for (std::int64_t p = 0; p < d.RecordCount(); ++p) {
            d.setAbsolutePosition(p);
            d.Edit();
            d.setField("Nombre", "changed " + d.fieldText("Id"));
            d.Update();
        }
        EXPECT_EQ(column("SELECT count(*) FROM Compositor WHERE Nombre = 'changed ' || Id"),
                  QStringList{"6"});
        while (d.RecordCount() > 0) {
            d.MoveLast();
            const QString id = d.fieldText("Id");
            d.Delete();
            EXPECT_EQ(scalar("SELECT count(*) FROM Compositor WHERE Id = " + id), "0");
            EXPECT_EQ(scalar("SELECT count(*) FROM Compositor"), QString::number(d.RecordCount()));
            d.Refresh();
        }
    }
}

// A table whose keys reached the largest a row can have gives a new row none: the engine says its disk is
// full, the control says the keys ran out. So it does when only the engine's record of the keys it gave
// holds that key; a table without that record gives new rows keys as before.
TEST_F(DataControlTest, ANewRowOfATableWhoseKeysRanOutIsRefusedAsSuch) {
    const auto add = [this] {
        DataControl& d = composers();
        d.Refresh();
        d.AddNew();
        d.setField("Apellidos", "Bach");
        d.Update();
    };
    const auto refusal = [&] {
        try {
            add();
        } catch (const DbError& e) {
            return e.number();
        }
        return 0;
    };
    sql("INSERT INTO Compositor (Id, Apellidos) VALUES (9223372036854775807, 'Last')");
    EXPECT_EQ(refusal(), ErrNo::KeysRunOut);
    sql("DELETE FROM Compositor");
    EXPECT_EQ(refusal(), ErrNo::KeysRunOut);
    EXPECT_EQ(scalar("SELECT count(*) FROM Compositor"), "0");
    sql("DELETE FROM sqlite_sequence WHERE name = 'Compositor'");
    EXPECT_EQ(refusal(), 0);
    EXPECT_EQ(scalar("SELECT Id FROM Compositor"), "1");
}

TEST_F(DataControlTest, RowsThatBelongTogetherAreWrittenAllOrNothing) {
    {
        Database::Transaction t(data->db);
        sql("INSERT INTO Grabacion (IdSoporte) VALUES (1)");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 2)");
        // Leaving without commit takes both back.
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM Grabacion") + scalar("SELECT count(*) FROM RelacionDirector"),
              "00");
    {
        Database::Transaction t(data->db);
        sql("INSERT INTO Grabacion (IdSoporte) VALUES (1)");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 2)");
        t.commit();
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM Grabacion") + scalar("SELECT count(*) FROM RelacionDirector"),
              "11");
}

TEST_F(DataControlTest, FileStaysReadableByTheStockShell) {
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) GTEST_SKIP() << "sqlite3 shell not installed";
    addComposers({"Élgar", "bach"});
    data->db.close();
    QProcess p;
    p.start(shell, {catalogue.path(),
                    "PRAGMA integrity_check; SELECT Apellidos FROM Compositor ORDER BY Apellidos;"});
    ASSERT_TRUE(p.waitForFinished(HangWatchMs));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "ok\nbach\nÉlgar\n");
    EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
}

} // namespace
