// Filters of different kinds joined by AND and OR through the real Select window: the Recordings
// selected are those the chain selects read left to right, each filter on a linked kind standing for the
// Recordings that link a record it finds, checked against the same question put to the catalogue in SQL.
#include "recording_select_fixture.h"

#include "support/sql_reads.h"

#include <QRegularExpression>

namespace {

// 3,000 more Recordings, each with a composer of ten surnames, one or two conductors of five surnames and
// one or two performers of six surnames, so that unions, intersections and their mixtures all differ.
class SelectChainTest : public RecordingSelectTest {
  protected:
    void SetUp() override {
        RecordingSelectTest::SetUp();
        const QString numbers =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) ");
        sql(numbers.arg(40) +
            "INSERT INTO Compositor (Nombre, Apellidos) SELECT 'Name' || (i % 4), 'Comp' || (i % 10) FROM n");
        sql(numbers.arg(20) +
            "INSERT INTO Director (Nombre, Apellidos) SELECT 'Name' || (i % 3), 'Dir' || (i % 5) FROM n");
        sql(numbers.arg(30) + "INSERT INTO Interprete (Nombre, Apellidos) SELECT 'Name' || (i % 3), 'Per' || "
                              "(i % 6) FROM n");
        // Composers 4 to 43, conductors and performers from 4 on: the seeded ones come first.
        sql(numbers.arg(3000) +
            "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 4 + i % "
            "40, -1, 1 + i % 2, 'take ' || (i % 7) FROM n");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) SELECT IdGrabacion, 4 + IdGrabacion % 20 "
            "FROM Grabacion WHERE IdGrabacion > 5 UNION ALL SELECT IdGrabacion, 4 + (IdGrabacion * 7) % 20 "
            "FROM Grabacion WHERE IdGrabacion > 5 AND IdGrabacion % 3 = 0");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) SELECT IdGrabacion, 4 + IdGrabacion "
            "% 30 FROM Grabacion WHERE IdGrabacion > 5 UNION ALL SELECT IdGrabacion, 4 + (IdGrabacion * 11) "
            "% "
            "30 FROM Grabacion WHERE IdGrabacion > 5 AND IdGrabacion % 2 = 0");
        restart();
    }

    // The Recordings a question in SQL finds, in the order of their ids.
    QStringList expected(const QString& where) {
        return firstColumn(ctx->db,
                           "SELECT IdGrabacion FROM Grabacion WHERE " + where + " ORDER BY IdGrabacion");
    }
};

// The Recordings that link a record of the kind found by the condition.
QString composers(const QString& condition) {
    return "IdCompositor IN (SELECT Id FROM Compositor WHERE " + condition + ")";
}
QString conductors(const QString& condition) {
    return "IdGrabacion IN (SELECT IdGrabacion FROM RelacionDirector WHERE IdDirector IN (SELECT IdDirector "
           "FROM Director WHERE " +
           condition + "))";
}
QString performers(const QString& condition) {
    return "IdGrabacion IN (SELECT IdGrabacion FROM RelacionInterprete WHERE IdInterprete IN (SELECT "
           "IdInterprete FROM Interprete WHERE " +
           condition + "))";
}

struct Filter {
    QString joiner, field, criterion, value;
};

TEST_F(SelectChainTest, FiltersOfDifferentKindsAreJoinedAsTheUserJoinedThem) {
    const QString per1 = performers("Apellidos = 'Per1'");
    const QString dir2 = conductors("Apellidos = 'Dir2'");
    const QString comp3 = composers("Apellidos = 'Comp3'");
    struct Case {
        const char* name;
        std::vector<Filter> filters;
        QString where; // the same question in SQL
    } cases[] = {
        {"union",
         {{"", "PER Surname", "Same as", "Per1"}, {"OR", "CON Surname", "Same as", "Dir2"}},
         per1 + " OR " + dir2},
        {"union, the other way round",
         {{"", "CON Surname", "Same as", "Dir2"}, {"OR", "PER Surname", "Same as", "Per1"}},
         per1 + " OR " + dir2},
        {"intersection",
         {{"", "PER Surname", "Same as", "Per1"}, {"AND", "CON Surname", "Same as", "Dir2"}},
         per1 + " AND " + dir2},
        {"mixed, read left to right",
         {{"", "COM Surname", "Same as", "Comp3"},
          {"AND", "CON Surname", "Same as", "Dir2"},
          {"OR", "PER Surname", "Same as", "Per1"},
          {"AND", "REC Notes", "Contains", "take 2"}},
         "((" + comp3 + " AND " + dir2 + ") OR " + per1 + ") AND Notas LIKE '*take 2*'"},
        {"a run of one kind at the head is one condition on that kind",
         {{"", "CON Name", "Same as", "Name1"},
          {"AND", "CON Surname", "Same as", "Dir2"},
          {"OR", "COM Surname", "Same as", "Comp3"}},
         conductors("Nombre = 'Name1' AND Apellidos = 'Dir2'") + " OR " + comp3},
        {"a filter that finds nothing adds nothing to a union, at its end",
         {{"", "PER Surname", "Same as", "Per1"}, {"OR", "CON Surname", "Same as", "Nobody"}},
         per1},
        {"... or at its head",
         {{"", "CON Surname", "Same as", "Nobody"},
          {"OR", "PER Surname", "Same as", "Per1"},
          {"AND", "COM Surname", "Same as", "Comp2"}},
         per1 + " AND " + composers("Apellidos = 'Comp2'")},
    };
    openSelect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Filter& filter : c.filters)
            addFilter(filter.joiner, filter.field, filter.criterion, filter.value);
        const QString description = window().Descripcion;
        press("BtnAceptar");
        EXPECT_TRUE(takeMessages().empty());
        const QStringList want = expected(c.where);
        ASSERT_GT(want.size(), 0);
        EXPECT_EQ(found(), want);
        EXPECT_EQ(text("LabNumReg"), QString::number(want.size()));
        EXPECT_EQ(recording().ContSel, want.size());
        EXPECT_EQ(recording().ContFil, static_cast<std::int64_t>(c.filters.size()));
        EXPECT_EQ(recording().MemoSelValorFiltro, description);
        EXPECT_EQ(kept(), QStringList({"", "", "", "", "", "", ""}));
    }
}

// A union differs from the intersection the groups alone would give, the chain is read as written
// whichever kinds come first, and the linked kinds are given their tables back as after any Accept.
TEST_F(SelectChainTest, AChainTheGroupsCannotAnswerRunsItsFiltersInTheOrderWritten) {
    openSelect();
    addFilter("", "PER Surname", "Same as", "Per1");
    addFilter("AND", "COM Surname", "Same as", "Comp2");
    addFilter("OR", "COM Surname", "Same as", "Comp5");
    QStringList run;
    QString last;
    ctx->db.faultHook = [&run, &last](const QString& sql) {
        // Called at every step of a query: each query once, by its table.
        static const QRegularExpression from(QStringLiteral("FROM (\\w+) WHERE (.*) ORDER BY"));
        const auto m = from.match(sql);
        if (m.hasMatch() && m.captured(0) != last) run << m.captured(1);
        if (m.hasMatch()) last = m.captured(0);
        return 0;
    };
    press("BtnAceptar");
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(run,
              QStringList({"Interprete", "RelacionInterprete", "Compositor", "Compositor", "Grabacion"}));
    const QString query = data(Kinds::Grabacion).RecordSource();
    EXPECT_TRUE(query.startsWith("SELECT * FROM Grabacion WHERE (((IDGrabacion ="))
        << query.left(60).toStdString();
    EXPECT_TRUE(
        query.endsWith(") AND (IdCompositor=5 OR IdCompositor=15 OR IdCompositor=25 OR IdCompositor=35)) "
                       "OR (IdCompositor=8 OR IdCompositor=18 OR IdCompositor=28 OR IdCompositor=38))"))
        << query.right(200).toStdString();
    EXPECT_EQ(found(),
              expected("(" + performers("Apellidos = 'Per1'") + " AND " + composers("Apellidos = 'Comp2'") +
                       ") OR " + composers("Apellidos = 'Comp5'")));
    for (int k : {Kinds::Compositor, Kinds::Interprete})
        EXPECT_EQ(data(k).RecordSource(), "SELECT * FROM " + Kinds::byData(1, k).table);
    EXPECT_EQ(data(Kinds::RelacionInterprete).RecordSource(), "SELECT * FROM RelacionInterprete");
}

} // namespace
