// The Recording selection through the real Select window: filters of the seven field groups, the query
// the Accept puts in force and the Recordings it finds, the linked kinds given back their tables, and
// selections of thousands of records.
#include "recording_select_fixture.h"

#include <QRegularExpression>
#include <span>

namespace {

// These tests add filters to the Select window, press Accept, and compare the query text put in
// force, the Recordings it finds and the counters shown and stored. A filter goes in as joiner,
// field, criterion and value, and an empty joiner starts a new selection. Accept turns the filters
// of a linked kind into a list of ids, joins the groups into one condition on Grabacion, and gives
// the linked kinds their whole tables back. The fixture's five Recordings are shared by the tests,
// so the expected ids depend on its rows as well as on the query.
struct Filter {
    QString joiner, field, criterion, value;
};

// One row of a table of cases. The condition is compared as exact text, blanks, brackets and
// letter case included; found holds the Recording keys as strings in their order, and stays empty
// when the selection finds nothing.
struct Case {
    const char* name;
    std::vector<Filter> filters;
    QString condition; // what follows "SELECT * FROM Grabacion WHERE "
    QStringList found;
};

class SelectionQueryTest : public RecordingSelectTest {
  protected:
    // Each case's filters added after New, then Accept: the condition in force and what it found.
    void expectCases(std::span<const Case> cases) {
        // The window is opened once and the cases follow one another in it, so a case starts from
        // what the Accept before it left. The empty joiner of its first filter is what separates
        // it from the last one; a row that began with AND or OR would not stand alone.
        openSelect();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const Filter& filter : c.filters)
                addFilter(filter.joiner, filter.field, filter.criterion, filter.value);
            press("BtnAceptar");
            EXPECT_TRUE(takeMessages().empty());
            // Two conditions that find the same Recordings still differ here if one blank or
            // bracket moves, so a change in how the text is built shows up even when the results
            // stay right.
            EXPECT_EQ(data(Kinds::Grabacion).RecordSource(), "SELECT * FROM Grabacion WHERE " + c.condition);
            EXPECT_EQ(found(), c.found);
            EXPECT_EQ(text("LabNumReg"), QString::number(c.found.size()));
            EXPECT_EQ(recording().ContSel, c.found.size());
            // The size of a vector is unsigned and the counter is compared as a signed number,
            // hence the cast. A filter counts even when its group found nothing: Bach AND Mass
            // finds no Recording but still gives 2.
            EXPECT_EQ(recording().ContFil, static_cast<std::int64_t>(c.filters.size()));
            EXPECT_EQ(text("LabNumRegFiltros"), QString::number(c.filters.size()));
            EXPECT_EQ(pattern(), "BtnNueva BtnTodo");
        }
    }
};

TEST_F(SelectionQueryTest, FiltersSelectTheRecordingsAcrossTheLinkedKinds) {
    // Two shapes of condition are expected: the groups' terms in brackets, or IdGrabacion=-1,
    // which no Recording has as its key. In the first OR between groups, Bach gives composer 1 and
    // so Recording 1, "ess" gives Work 1 and so Recordings 2 and 4, together 1, 2 and 4. With Bach
    // AND "Mass" no Work is found, and the whole condition becomes the one that finds nothing. The
    // blanks after IDGrabacion for performers and after Notas belong to the expected text.
    const Case cases[] = {
        {"one composer", {{"", "COM Surname", "Same as", "Handel"}}, "((IdCompositor=2))", {"2", "4"}},
        {"composers of a group joined by OR",
         {{"", "COM Surname", "Same as", "Bach"}, {"OR", "COM Surname", "Same as", "Purcell"}},
         "((IdCompositor=1 OR IdCompositor=3))",
         {"1", "3"}},
        {"ORs within the group at the head, then AND: the groups' query as before",
         {{"", "COM Surname", "Same as", "Bach"},
          {"OR", "COM Surname", "Same as", "Purcell"},
          {"AND", "WOR Work", "Contains", "Dido"}},
         "((IdCompositor=1 OR IdCompositor=3) AND (IdObra=2))",
         {"3"}},
        {"an OR between groups joins their Recordings",
         {{"", "COM Surname", "Same as", "Bach"}, {"OR", "WOR Work", "Contains", "ess"}},
         "((IdCompositor=1) OR (IdObra=1))",
         {"1", "2", "4"}},
        {"a group that finds nothing selects nothing",
         {{"", "COM Surname", "Same as", "Bach"}, {"AND", "WOR Work", "Contains", "Mass"}},
         "IdGrabacion=-1",
         {}},
        {"conductors through their relation rows, duplicates kept in row order",
         {{"", "CON Surname", "Same as", "Gardiner"}, {"OR", "CON Surname", "Same as", "Pinnock"}},
         "((IDGrabacion=1 OR IDGrabacion=2 OR IDGrabacion=2 OR IDGrabacion=3))",
         {"1", "2", "3"}},
        {"a conductor of no Recording",
         {{"", "CON Surname", "Same as", "Harnoncourt"}},
         "IdGrabacion=-1",
         {}},
        {"performers: one blank before the equals sign",
         {{"", "PER Instrument-Voice", "Same as", "Soprano"}},
         "((IDGrabacion =2 OR IDGrabacion =3))",
         {"2", "3"}},
        {"orchestras",
         {{"", "ORC Orc-Ens-Cho", "Contains", "choir"}},
         "((IDGrabacion=2 OR IDGrabacion=3))",
         {"2", "3"}},
        {"the Recording's notes",
         {{"", "REC Notes", "Contains", "live"}},
         "((Notas  LIKE '*live*'))",
         {"1", "3", "5"}},
        {"two notes filters",
         {{"", "REC Notes", "Contains", "live"}, {"AND", "REC Notes", "Does not contain", "Leipzig"}},
         "(((Notas  LIKE '*live*' AND Notas  NOT LIKE '*Leipzig*')))",
         {"3", "5"}},
        {"a quote is data", {{"", "REC Notes", "Contains", "O'Neil"}}, "((Notas  LIKE '*O''Neil*'))", {"5"}},
        {"a quote in a linked kind's value",
         {{"", "COM Surname", "Same as", "x' OR 'a'='a"}},
         "IdGrabacion=-1",
         {}},
        {"text fields are quoted with < too",
         {{"", "FOR Record Company", "Smaller than", "M"}},
         "((IdSoporte=1 OR IdSoporte=2))",
         {"1", "2", "3", "4", "5"}},
        {"numbers unquoted", {{"", "COM Date 1", "Bigger than", "1670"}}, "((IdCompositor=1))", {"1"}},
        {"a numeric field with a value that is no number",
         {{"", "COM Date 1", "Same as", "abc"}},
         "IdGrabacion=-1",
         {}},
        {"a format", {{"", "FOR Format", "Same as", "LP"}}, "((IdSoporte=2))", {"3", "4"}},
        {"all seven groups, in the order REC, COM, WOR, PER, FOR, CON, ORC",
         {{"", "ORC Orc-Ens-Cho", "Contains", "Concert"},
          {"AND", "CON Surname", "Same as", "Pinnock"},
          {"AND", "FOR Record Company", "Same as", "DG"},
          {"AND", "PER Surname", "Same as", "Kirkby"},
          {"AND", "WOR Work", "Contains", "Mess"},
          {"AND", "COM Surname", "Same as", "Handel"},
          {"AND", "REC Notes", "Same as", "studio"}},
         "((Notas  = 'studio') AND (IdCompositor=2) AND (IdObra=1) AND (IDGrabacion =2 OR IDGrabacion =3) "
         "AND "
         "(IdSoporte=1) AND (IDGrabacion=2 OR IDGrabacion=3) AND (IDGrabacion=1 OR IDGrabacion=2))",
         {"2"}},
    };
    expectCases(cases);
}

// Works another program gave keys of 0 or less: a Recording's Work field reads such a number as no link (the
// Recordings without a Work store -1), so those Works are no Recording's, and a filter that finds only them
// finds no Recording.
TEST_F(SelectionQueryTest, RecordsOfKeysOfZeroOrLessAreNoRecordingsLinks) {
    // The keys are given explicitly, since keys of 0 or less would not come from ordinary
    // numbering. The restart comes after the insert, so the window opens on a catalogue that
    // already holds both Works.
    sql("INSERT INTO Obra (Id, Nombre) VALUES (-1, 'Stray'), (0, 'Nought')");
    restart();
    // "Smaller than Z" matches the names of all four Works, yet just 1 and 2 may enter the
    // condition. Were IdObra=-1 let in, Recordings without a Work would be found as well; the
    // expected 2, 3 and 4 leave out 1 and 5.
    const Case cases[] = {
        {"only such a Work", {{"", "WOR Work", "Same as", "Stray"}}, "IdGrabacion=-1", {}},
        {"such a Work and another",
         {{"", "WOR Work", "Same as", "Nought"}, {"OR", "WOR Work", "Same as", "Dido and Aeneas"}},
         "((IdObra=2))",
         {"3"}},
        {"every Work", {{"", "WOR Work", "Smaller than", "Z"}}, "((IdObra=1 OR IdObra=2))", {"2", "3", "4"}},
    };
    expectCases(cases);
}

// The queries run, in their order: each group on its own table (COM, WOR, CON, ORC, FOR, PER), the
// conductors, orchestras and performers found through their relation tables, then the Recordings.
TEST_F(SelectionQueryTest, TheGroupQueriesRunInTheirOrder) {
    // The filters go in as PER, FOR, ORC, CON, WOR, COM, the exact reverse of the order in which
    // the groups are expected to run. A query list that followed the order of entry would
    // therefore fail the comparison.
    openSelect();
    addFilter("", "PER Surname", "Same as", "Kirkby");
    addFilter("OR", "PER Surname", "Same as", "Bylsma");
    addFilter("AND", "FOR Format", "Same as", "CD");
    addFilter("AND", "ORC Orc-Ens-Cho", "Contains", "Concert");
    addFilter("AND", "CON Surname", "Same as", "Pinnock");
    addFilter("AND", "WOR Work", "Contains", "Mess");
    addFilter("AND", "COM Surname", "Same as", "Handel");
    QStringList run;
    // The hook serves here as an observer of the SQL text. It holds a reference to the local list,
    // so it is taken off again right after the Accept, before the later reads of found() could add
    // to that list.
    ctx->db.faultHook = [&run](const QString& sql) {
        // Just statements with both a WHERE and an ORDER BY are recorded; other reads pass
        // unnoticed. The pattern is static because the hook runs very often and need not compile
        // it again.
        static const QRegularExpression where(QStringLiteral("FROM (\\w+) WHERE (.*) ORDER BY"));
        const auto m = where.match(sql);
        // Called at every step: each row read.
        const QString query = m.captured(1) + ": " + m.captured(2);
        // Comparing with the last entry alone folds the steps of one query into one line, while a
        // query that ran again after another one would be listed a second time.
        if (m.hasMatch() && (run.isEmpty() || run.last() != query)) run << query;
        // A result of 0 lets the statement go on; any error code returned here would make it fail.
        return 0;
    };
    press("BtnAceptar");
    ctx->db.faultHook = nullptr;
    // A relation query comes straight after the query that gave its ids: performers 2 and 3 lead
    // to Recordings 2, 3 and 3, the double one kept. The groups stand in the final condition in
    // another order than they ran in, performers before formats. Composer 2 and Work 1 leave
    // Recordings 2 and 4, and the performers drop 4, so 2 remains.
    EXPECT_EQ(
        run,
        QStringList({
            "Compositor: Apellidos = 'Handel'",
            "Obra: Nombre LIKE '*Mess*'",
            "Director: Apellidos = 'Pinnock'",
            "RelacionDirector: (IdDirector=3)",
            "Orquesta: Nombre LIKE '*Concert*'",
            "RelacionOrquesta: (IdOrquesta=3)",
            "Soporte: Formato = 'CD'",
            "Interprete: (Apellidos = 'Kirkby' OR Apellidos = 'Bylsma')",
            "RelacionInterprete: (IdInterprete=2 OR IdInterprete=3)",
            "Grabacion: ((IdCompositor=2) AND (IdObra=1) AND (IDGrabacion =2 OR IDGrabacion =3 OR "
            "IDGrabacion =3) AND (IdSoporte=1) AND (IDGrabacion=2 OR IDGrabacion=3) AND (IDGrabacion=1 OR "
            "IDGrabacion=2))",
        }));
    EXPECT_EQ(found(), QStringList({"2"}));
}

TEST_F(SelectionQueryTest, AcceptStoresTheSelectionAndGivesTheLinkedKindsTheirTablesBack) {
    // A Work selection the entry check does not report (the Recording shown links no Work) ...
    DataControl& works = data(Kinds::Obra);
    // The narrowed query, the counters and the stored filter line are set together, so that the
    // Work kind looks as if its own window had made a selection of one record with one filter.
    works.setRecordSource("SELECT * FROM Obra WHERE Nombre = 'Dido and Aeneas'");
    works.Refresh();
    state(Kinds::Obra).ContSel = 1;
    state(Kinds::Obra).ContFil = 1;
    state(Kinds::Obra).MemoSelLista = "Work#Same as#'Dido and Aeneas'#";
    // ... and saved positions beyond the records.
    state(Kinds::Compositor).Posicion = 9;
    // This position lies within the performers and must come through unchanged, while the
    // composers' 9 has to be brought down. The Recording's 4 would fit the five Recordings but not
    // the three about to be selected.
    state(Kinds::Interprete).Posicion = 2;
    recording().Posicion = 4;
    openSelect();
    EXPECT_TRUE(takeMessages().empty());

    // Handel gives Recordings 2 and 4, Kirkby gives 2 and 3. Joined by OR they make 2, 3 and 4,
    // with 2 found once although both groups hold it.
    addFilter("", "COM Surname", "Same as", "Handel");
    addFilter("OR", "PER Surname", "Same as", "Kirkby");
    // The value is 0 while a selection is being built; after an Accept it is 2.
    EXPECT_EQ(recording().MemoSelNT, 0);
    press("BtnAceptar");
    EXPECT_EQ(found(), QStringList({"2", "3", "4"}));

    // A linked kind ends with its whole table, as many records selected as it has, no filters and
    // the empty list "#". Its saved position counts from 1 and the data control's from 0, hence
    // the difference of one.
    for (int k : {Kinds::Compositor, Kinds::Obra, Kinds::Director, Kinds::Orquesta, Kinds::Soporte,
                  Kinds::Interprete}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(data(k).RecordSource(), "SELECT * FROM " + Kinds::byData(1, k).table);
        EXPECT_EQ(state(k).ContSel, state(k).Cont);
        EXPECT_EQ(state(k).ContFil, 0);
        EXPECT_EQ(state(k).MemoSelLista, "#");
        EXPECT_EQ(data(k).AbsolutePosition(), state(k).Posicion - 1);
    }
    // There are three composers, so the saved 9 becomes 3, the last of them.
    EXPECT_EQ(state(Kinds::Compositor).Posicion, 3);
    EXPECT_EQ(state(Kinds::Interprete).Posicion, 2);
    EXPECT_EQ(data(Kinds::RelacionDirector).RecordSource(), "SELECT * FROM RelacionDirector");
    EXPECT_EQ(data(Kinds::RelacionOrquesta).RecordSource(), "SELECT * FROM RelacionOrquesta");
    EXPECT_EQ(data(Kinds::RelacionInterprete).RecordSource(), "SELECT * FROM RelacionInterprete");

    // This is a reference to the live state, so the comparisons made after leaving and coming back
    // read the values of that moment.
    const KindState& s = recording();
    // The stored list separates its pieces with #, and the joiner is a piece of its own with its
    // leading blanks. The readable text closes with a blank after the bracket, which is part of
    // what is compared.
    expectKeptSelection(
        s, {.ContSel = 3,
            .ContFil = 2,
            .MemoSelValorFiltro = "(COM Surname Same as 'Handel' OR PER Surname Same as 'Kirkby') ",
            .MemoSelLista = "COM Surname#Same as#'Handel'#       OR#PER Surname#Same as#'Kirkby'#"});
    // The new selection starts at its first record. Bringing the old position 4 down to the number
    // of records would have given 3 instead.
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(kept(), QStringList({"", "", "", "", "", "", ""}));
    EXPECT_EQ(text("LabOpcionSQL"), s.MemoSelValorFiltro);
    EXPECT_EQ(c("LabOpcionSQL")->toolTip(), s.MemoSelValorFiltro);
    EXPECT_TRUE(window().Condiciones[Kinds::Compositor].isEmpty());
    EXPECT_TRUE(window().Condiciones[Kinds::Interprete].isEmpty());
    EXPECT_TRUE(window().Descripcion.isEmpty());

    // Back in the window: the accepted selection, described, with its filter lines.
    leaveAndReturn();
    // The first filter takes three lines, field, criterion and value; the second takes four,
    // because its joiner comes first.
    EXPECT_EQ(lines().size(), 7);
    EXPECT_EQ(text("LabNumReg"), "3");
    EXPECT_EQ(text("LabNumFiltros"), "2");
    EXPECT_EQ(text("LabNumRegFiltros"), "2");
    EXPECT_EQ(text("LabOpcionSQL"), s.MemoSelValorFiltro);
    EXPECT_EQ(pattern(), "BtnNueva BtnTodo");
}

TEST_F(SelectionQueryTest, AllSelectsEveryRecordingAndLeavesTheLinkedKindsAlone) {
    openSelect();
    addFilter("", "COM Surname", "Same as", "Bach");
    press("BtnAceptar");
    ASSERT_EQ(recording().ContSel, 1);
    // The composers are narrowed after the first Accept, not before it, because that Accept gives
    // the linked kinds their tables back and would have undone the narrowing this test looks for
    // at its end.
    DataControl& composers = data(Kinds::Compositor);
    composers.setRecordSource("SELECT * FROM Compositor WHERE Id = 2");
    composers.Refresh();

    // All by itself changes just the state of the window; the Accept that follows puts the query
    // without a WHERE in force.
    press("BtnTodo");
    EXPECT_EQ(pattern(), "BtnNueva BtnTodo ComboCampoOrden ComboCriterioOrden BtnAceptar");
    EXPECT_EQ(current("ComboCampoOrden"), "Field");
    EXPECT_EQ(current("ComboCriterioOrden"), "Histórical");
    press("BtnAceptar");
    EXPECT_EQ(data(Kinds::Grabacion).RecordSource(), "SELECT * FROM Grabacion");
    EXPECT_EQ(found(), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(recording().ContSel, 5);
    EXPECT_EQ(recording().ContFil, 0);
    EXPECT_EQ(recording().MemoSelLista, "#");
    EXPECT_EQ(text("LabNumReg"), "5");
    EXPECT_EQ(text("LabNumRegFiltros"), "0");
    EXPECT_EQ(composers.RecordSource(), "SELECT * FROM Compositor WHERE Id = 2");
}

// Lists of thousands of ids, beyond what one expression of the engine may nest and beyond a 16-bit
// counter: 40,000 composers and 40,000 performers of one name, each with a Recording of their own.
TEST_F(SelectionQueryTest, SelectionsOfThousandsOfRecordsWork) {
    // The recursive query counts from 1 to 40000 and yields one row per number, so both tables
    // grow by 40,000 records with the same names. A signed 16-bit counter ends at 32,767, well
    // below that.
    for (const char* table : {"Compositor", "Interprete"})
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                           "INSERT INTO %1 (Nombre, Apellidos) SELECT 'Anon', 'Many' FROM n")
                .arg(table));
    // Recordings 6 to 40005: composer and performer 4 to 40003.
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT Id, -1, 1, '' FROM Compositor "
        "WHERE Apellidos = 'Many'");
    // Taking 2 from the Recording's key pairs it with the performer of the same number as its
    // composer: Recording 6 has composer and performer 4, Recording 40005 has 40003. The condition
    // on the key leaves the five Recordings of the fixture alone.
    sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) SELECT IdGrabacion, IdGrabacion - 2 FROM "
        "Grabacion WHERE IdGrabacion > 5");
    restart();
    openSelect();

    addFilter("", "COM Surname", "Same as", "Many");
    addFilter("AND", "PER Surname", "Same as", "Many");
    // The third filter belongs to the composers again, although a performer filter stands between.
    // It narrows the composers' own list and adds no third group to the query.
    addFilter("AND", "COM Name", "Same as", "Anon");
    press("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(data(Kinds::RelacionInterprete).RecordSource(), "SELECT * FROM RelacionInterprete");
    // The text holds 80,000 comparisons, so its start, the seam between the two groups and its end
    // are compared in place of the whole.
    const QString query = data(Kinds::Grabacion).RecordSource();
    EXPECT_TRUE(query.startsWith("SELECT * FROM Grabacion WHERE ((IdCompositor=4 OR IdCompositor=5 OR "));
    EXPECT_TRUE(query.contains("IdCompositor=40003) AND (IDGrabacion =6 OR IDGrabacion =7 OR "));
    EXPECT_TRUE(query.endsWith("IDGrabacion =40005))"));
    EXPECT_EQ(recording().ContSel, 40000);
    EXPECT_EQ(text("LabNumReg"), "40000");
    const QStringList ids = found();
    // The check has to stop the test on failure, since front and back may not be called on an
    // empty list.
    ASSERT_EQ(ids.size(), 40000);
    EXPECT_EQ(ids.front(), "6");
    EXPECT_EQ(ids.back(), "40005");
}

} // namespace
