/*
 * Checks how a record source, a table name or a SELECT, becomes a plan of SQL statements, and how
 * long OR chains in a condition shrink to an IN list. planRecordSource answers by its return value
 * and fills the plan and error text it is handed; keysetSql reads the rowids of the set in order
 * and memberSql tests whether one rowid belongs to it. collapseOrRuns is tested alone and then
 * through the plan, where both statements must carry the same rewriting. Whole strings are
 * compared, so a change in spacing, quoting or letter case of the generated SQL fails here.
 */
#include "data/record_source.h"

#include <gtest/gtest.h>

namespace {

struct PlanCase {
    const char* source;
    const char* table;
    const char* keyset;
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

// The rowid closes each expected ordering, so rows equal in the source's own sort still come in a
// fixed order: ORDER BY Apellidos DESC gains a second key and keeps its first.
TEST_P(PlanTest, KeysetKeepsInsertionOrder) {
    const PlanCase& c = GetParam();
    RecordSourcePlan plan;
    QString error;
    ASSERT_TRUE(planRecordSource(c.source, &plan, &error)) << error.toStdString();
    EXPECT_EQ(plan.table.toStdString(), c.table);
    EXPECT_EQ(plan.keysetSql.toStdString(), c.keyset);
}

// Two quoted texts hold "order by" and "from", so clauses have to be looked for outside literals,
// and a doubled quote must not end one. The closing semicolon has to go, since an ORDER BY is
// appended after the condition.
INSTANTIATE_TEST_SUITE_P(
    Sources, PlanTest,
    ::testing::Values(
        PlanCase{"Compositor", "Compositor", "SELECT rowid FROM \"Compositor\" ORDER BY rowid"},
        PlanCase{"SELECT * FROM Compositor ", "Compositor",
                 "SELECT \"Compositor\".rowid FROM Compositor ORDER BY \"Compositor\".rowid"},
        PlanCase{"SELECT * FROM Compositor WHERE Apellidos LIKE '*order by*' ORDER BY Apellidos DESC",
                 "Compositor",
                 "SELECT \"Compositor\".rowid FROM Compositor WHERE Apellidos LIKE '*order by*' ORDER BY "
                 "Apellidos DESC, \"Compositor\".rowid"},
        PlanCase{"select * from Obra where Nombre = 'It''s from here';", "Obra",
                 "SELECT \"Obra\".rowid from Obra where Nombre = 'It''s from here' ORDER BY \"Obra\".rowid"},
        PlanCase{"SELECT * FROM [Soporte] WHERE (Formato='CD')", "Soporte",
                 "SELECT \"Soporte\".rowid FROM [Soporte] WHERE (Formato='CD') ORDER BY \"Soporte\".rowid"}));

TEST(Plan, RefusesWhatIsNotATableOrSelect) {
    RecordSourcePlan plan;
    QString error;
    EXPECT_FALSE(planRecordSource("DELETE FROM Compositor", &plan, &error));
    EXPECT_FALSE(planRecordSource("", &plan, &error));
    // The literal never closes, so there is no telling where the condition ends.
    EXPECT_FALSE(planRecordSource("SELECT * FROM Compositor WHERE Nombre='open", &plan, &error));
}

TEST(CollapseOrRuns, LongRunsBecomeInLists) {
    QString terms;
    for (int i = 1; i <= 10; ++i)
        terms += (i > 1 ? " OR " : "") + QStringLiteral("IdObra=%1").arg(i);
    const QString sql = "SELECT x FROM Grabacion WHERE (" + terms + ") AND (IdSoporte=4)";
    EXPECT_EQ(collapseOrRuns(sql).toStdString(),
              "SELECT x FROM Grabacion WHERE (IdObra IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)) AND (IdSoporte=4)");
}

// A run at either end of a condition, or alone in it, is rewritten both in the statement that reads the
// set and in the one that tests a single row; a run an AND touches stays as written in both.
TEST(CollapseOrRuns, ThePlannedStatementsOfASourceReadTheSameRuns) {
    QString terms;
    for (int i = 1; i <= 10; ++i)
        terms += (i > 1 ? " OR " : "") + QStringLiteral("IdObra=%1").arg(i);
    const QString list = "IdObra IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)";
    // The member statement drops the ORDER BY and puts the condition in parentheses of its own:
    // AND binds tighter than OR, so without them rowid=?1 AND a OR b would accept any row for
    // which b holds.
    struct Case {
        QString source, keyset, member;
    };
    const Case cases[] = {
        {"SELECT * FROM Grabacion WHERE " + terms,
         "SELECT \"Grabacion\".rowid FROM Grabacion WHERE " + list + " ORDER BY \"Grabacion\".rowid",
         "SELECT 1 FROM Grabacion WHERE \"Grabacion\".rowid=?1 AND (" + list + ")"},
        {"SELECT * FROM Grabacion WHERE " + terms + " ORDER BY Notas",
         "SELECT \"Grabacion\".rowid FROM Grabacion WHERE " + list + " ORDER BY Notas, \"Grabacion\".rowid",
         "SELECT 1 FROM Grabacion WHERE \"Grabacion\".rowid=?1 AND (" + list + ")"},
        {"SELECT * FROM Grabacion WHERE ((" + terms + ") AND (IdSoporte=4))",
         "SELECT \"Grabacion\".rowid FROM Grabacion WHERE ((" + list +
             ") AND (IdSoporte=4)) ORDER BY \"Grabacion\".rowid",
         "SELECT 1 FROM Grabacion WHERE \"Grabacion\".rowid=?1 AND (((" + list + ") AND (IdSoporte=4)))"},
        {"SELECT * FROM Grabacion WHERE IdSoporte=4 AND " + terms,
         "SELECT \"Grabacion\".rowid FROM Grabacion WHERE IdSoporte=4 AND " + terms +
             " ORDER BY \"Grabacion\".rowid",
         "SELECT 1 FROM Grabacion WHERE \"Grabacion\".rowid=?1 AND (IdSoporte=4 AND " + terms + ")"},
    };
    for (const Case& c : cases) {
        RecordSourcePlan plan;
        QString error;
        ASSERT_TRUE(planRecordSource(c.source, &plan, &error)) << error.toStdString();
        EXPECT_EQ(plan.keysetSql.toStdString(), c.keyset.toStdString());
        EXPECT_EQ(plan.memberSql.toStdString(), c.member.toStdString());
        EXPECT_TRUE(plan.singleTable);
    }
}

TEST(CollapseOrRuns, KeepsRunsWhoseMeaningWouldChange) {
    // These terms begin with OR, so IdObra=0 in front makes eleven comparisons, more than the ten
    // collapsed above: length is not what stops the rewrite. With an IN list, a row with Fecha=2
    // and IdObra=3 would drop out, though the condition as written accepts it.
    QString terms;
    for (int i = 1; i <= 10; ++i)
        terms += QStringLiteral(" OR IdObra=%1").arg(i);
    // "a AND b=1 OR b=2 ..." groups as "(a AND b=1) OR b=2 ...": not a plain run.
    const QString sql = "SELECT x FROM G WHERE Fecha=1 AND IdObra=0" + terms;
    EXPECT_EQ(collapseOrRuns(sql), sql);
    // Short runs stay as written.
    EXPECT_EQ(collapseOrRuns("SELECT x FROM G WHERE (a=1 OR a=2)"), "SELECT x FROM G WHERE (a=1 OR a=2)");
    // Quoted text that looks like a run is data.
    const QString quoted = "SELECT x FROM G WHERE Notas='" + terms + "'";
    EXPECT_EQ(collapseOrRuns(quoted), quoted);
}

} // namespace
