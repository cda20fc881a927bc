// A statement past one of the engine's limits is a query too complex (3360). The engine refuses it with the
// same code as a misspelt name: the statement's size tells them apart, and a statement refused for anything
// else keeps the engine's number.
#include "data/database.h"
#include "data/errors.h"
#include "support/catalogue.h"

#include <functional>

namespace {

class EngineLimits : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(db.open(catalogue.path()).message, ""); }

    // The number a statement's prepare fails with, or 0 when it prepares.
    int numberOf(const QString& sql) {
        try {
            db.prepare(sql);
            return 0;
        } catch (const DbError& e) {
            return e.number();
        }
    }

    TempCatalogue catalogue;
    Database db;
};

QString repeated(const QString& text, int n, const QString& between = QString()) {
    QStringList parts;
    for (int i = 1; i <= n; ++i)
        parts << QString(text).replace("%i", QString::number(i));
    return parts.join(between);
}

const QString Where = QStringLiteral("SELECT * FROM Compositor WHERE ");

// Each shape grows until the engine refuses it, at the engine's own limits or at one lowered for the case:
// that refusal is 3360, whichever limit it reached.
TEST_F(EngineLimits, EveryLimitReachedIsTooComplex) {
    struct Shape {
        const char* name;
        int limit; // lowered for the case (-1: the engine's own)
        int to;
        std::function<QString(int n)> statement;
    };
    const std::vector<Shape> shapes = {
        {"ORs of ANDs", SQLITE_LIMIT_EXPR_DEPTH, 50,
         [](int n) { return Where + repeated("(Id=%i AND Fecha1=0)", n, " OR "); }},
        {"ORs of ANDs at the engine's own depth", -1, 0,
         [](int n) { return Where + repeated("(Id=%i AND Fecha1=0)", n, " OR "); }},
        {"NOT upon NOT", SQLITE_LIMIT_EXPR_DEPTH, 30,
         [](int n) { return Where + repeated("NOT ", n) + "Id=1"; }},
        {"minus upon minus", -1, 0, [](int n) { return Where + "Id = " + repeated("- ", n) + "1"; }},
        {"parentheses in parentheses", -1, 0,
         [](int n) { return Where + repeated("(", n) + "Id=1" + repeated(")", n); }},
        {"ORs in parentheses", -1, 0,
         [](int n) { return Where + repeated("(Id=%i OR ", n) + "Id=0" + repeated(")", n); }},
        {"function calls in function calls", -1, 0,
         [](int n) { return Where + repeated("abs(", n) + "Id" + repeated(")", n) + " = 1"; }},
        {"subqueries in subqueries", -1, 0,
         [](int n) {
             return Where + repeated("Id IN (SELECT Id FROM Compositor WHERE ", n) + "Id=1" +
                    repeated(")", n);
         }},
        {"a compound SELECT", SQLITE_LIMIT_COMPOUND_SELECT, 5,
         [](int n) { return repeated("SELECT Id FROM Compositor WHERE Id=%i", n, " UNION "); }},
        {"parameters", SQLITE_LIMIT_VARIABLE_NUMBER, 10,
         [](int n) { return Where + "Id IN (" + repeated("?", n, ", ") + ")"; }},
        {"a numbered parameter", SQLITE_LIMIT_VARIABLE_NUMBER, 10,
         [](int n) { return Where + "Id = ?" + QString::number(n); }},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const int before = s.limit >= 0 ? sqlite3_limit(db.handle(), s.limit, s.to) : 0;
        int refusedAt = 0;
        for (int n = 1; n <= 3000 && refusedAt == 0; ++n) {
            const int number = numberOf(s.statement(n));
            if (number == 0) continue;
            refusedAt = n;
            EXPECT_EQ(number, ErrNo::QueryTooComplex) << "at " << n;
        }
        EXPECT_GT(refusedAt, 1);
        if (s.limit >= 0) sqlite3_limit(db.handle(), s.limit, before);
    }
}

// A statement refused for another reason keeps the engine's number, also a long or deeply nested one that
// stays within the limits (twenty filters nested as the Select windows nest them).
TEST_F(EngineLimits, OtherRefusalsKeepTheEnginesNumber) {
    const QString filters = repeated("(", 19) + "Apellidos LIKE 'a*'" +
                            repeated(" OR NOT Apellidos LIKE '*%i*')", 19) + " AND Fecha1 > 0";
    const std::vector<std::pair<const char*, QString>> cases = {
        {"a column it lacks", Where + "Edad = 1"},
        {"a table it lacks", "SELECT * FROM Compositores"},
        {"a function it lacks", Where + "edad(Id) = 1"},
        {"a syntax error", Where + "Id = = 1"},
        {"a column it lacks in a long OR list",
         Where + repeated("(Id=%i AND Fecha1=0)", 300, " OR ") + " OR Edad=1"},
        {"a column it lacks under nested filters", Where + filters + " AND Edad = 1"},
        {"a column it lacks beside nested subqueries",
         Where + repeated("Id IN (SELECT Id FROM Compositor WHERE ", 4) + "Edad=1" + repeated(")", 4)},
    };
    ASSERT_EQ(numberOf(Where + filters), 0);
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(numberOf(sql), SQLITE_ERROR);
    }
}

} // namespace
