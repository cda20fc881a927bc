// Filter sequences in the Select window of every kind: the texts, the query, the counts and the
// records found.
#include "select_fixture.h"

#include "support/kind_params.h"

namespace {

// One filter as the test enters it. The field and criterion are the labels the window shows, not
// column names: "Date 1" here becomes Fecha1 in the expected query.
struct Step {
    QString joiner; // "" for the first filter, "AND" or "OR"
    QString field;
    QString criterion;
    // Held as typed, before quoting or number checks. "abc" for Date 2 stays 'abc' in the list and
    // in the readable text, while the query gets Fecha2 = -1.
    QString value;
};

// One row of the table below: the records to store, the filters and sort to enter, and what the
// window, the kind's state and the database must then hold. A row brings its own seed and relies
// on no records of the row before it.
struct Sequence {
    // Goes into the trace of the loop, so it is what tells a failing row from the others.
    const char* what;
    int number;
    // The order of the inserted rows matters: where no sort applies, the expected records are
    // listed in the order they were stored.
    const char* seed; // rows of the kind's table
    std::vector<Step> steps;
    QString sortField; // "" leaves the sort combos as Add... sets them
    // Not used when sortField is empty. "Historical" gives no ORDER BY even when a sort field is
    // named, as the row on movements shows.
    QString direction;
    // Compared character by character, spaces and brackets included. Each further filter wraps
    // what came before it, so three filters A, B and C give ((A AND B) OR C), and a mix of AND and
    // OR is worked out in the order of entry.
    QString query;
    // The same condition in the window's labels, with quotes in a value not doubled. A single
    // filter has no brackets. Each closing bracket is followed by a blank, so two filters end in
    // ") " and a third one comes after two blanks: "((A AND B)  OR C) ".
    QString readable;
    const char* column; // shown per record found
    // Compared in order, and its size is also the expected number of records, so two records with
    // the same text must both be listed. An empty list means that the query runs without a message
    // and finds nothing.
    QStringList found;
};

// Rows of each table, in the order they are stored.
const char* const Composers =
    "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2) VALUES "
    "('Sergei', 'Rachmaninov', 1873, 1943), ('Ivan', 'OVCHINNIKOV', 1650, 1700), "
    "('Jo', 'Dowland', 1563, 1626), ('jo', 'Anon', 0, 0), ('Anton', 'Arensky', 1861, 1906), "
    "('Wolfgang', 'Mozart', 1756, 1791), ('', 'école', 0, 0), ('Liam', 'O''Neil', 1900, 0)";

// Each kind listed in kindExpects() has at least one row here. In the first row, LIKE '*ov*' takes
// Rachmaninov and OVCHINNIKOV, Fecha1 > 1700 leaves Rachmaninov, and Nombre = 'Jo' adds Dowland
// and Anon, whose name is stored as "jo". Kinds differ in how they write a later number: 40 keeps
// " 2000" with its blank, while 42 turns " 1990.0" into 1990, so the expected text of one cannot
// be copied to the other.
const std::vector<Sequence>& sequences() {
    // Numbers stored as text compare as text: with Numero > '5' the work '9' passes and '10' does
    // not, since '1' sorts before '5'. For orchestras the type condition follows its name
    // condition without brackets of its own, which works because AND binds tighter than OR in SQL:
    // 'Chamber Choir' of type '3' is found and the one of type '1' is not.
    static const std::vector<Sequence> s = {
        {"left nesting, case-blind LIKE and =, historical order",
         8,
         Composers,
         {{"", "Surname", "Contains", "ov"},
          {"AND", "Date 1", "Bigger than", "1700"},
          {"OR", "Name", "Same as", "Jo"}},
         "",
         "",
         "SELECT * FROM Compositor WHERE ((Apellidos LIKE '*ov*' AND Fecha1 > 1700) OR Nombre = 'Jo')",
         "((Surname Contains 'ov' AND Date 1 Bigger than '1700')  OR Name Same as 'Jo') ",
         "Apellidos",
         {"Rachmaninov", "Dowland", "Anon"}},
        {"sorted by name",
         8,
         Composers,
         {{"", "Surname", "Contains", "ov"}},
         "Name",
         "Ascending",
         "SELECT * FROM Compositor WHERE Apellidos LIKE '*ov*' ORDER BY Nombre ASC",
         "Surname Contains 'ov'",
         "Apellidos",
         {"OVCHINNIKOV", "Rachmaninov"}},
        {"a date that is not a number is -1; sorted by date descending",
         8,
         Composers,
         {{"", "Date 2", "Same as", "abc"}, {"OR", "Date 1", "Smaller than", "1800"}},
         "Date 1",
         "Descending",
         "SELECT * FROM Compositor WHERE (Fecha2 = -1 OR Fecha1 < 1800) ORDER BY Fecha1 DESC",
         "(Date 2 Same as 'abc' OR Date 1 Smaller than '1800') ",
         "Apellidos",
         {"Mozart", "OVCHINNIKOV", "Dowland", "Anon", "école"}},
        {"accents and case: ÉCOLE finds école",
         8,
         Composers,
         {{"", "Surname", "Same as", QString::fromUtf8("ÉCOLE")},
          {"OR", "Surname", "Contains", QString::fromUtf8("COL")}},
         "",
         "",
         QString::fromUtf8("SELECT * FROM Compositor WHERE (Apellidos = 'ÉCOLE' OR Apellidos LIKE '*COL*')"),
         QString::fromUtf8("(Surname Same as 'ÉCOLE' OR Surname Contains 'COL') "),
         "Apellidos",
         {QString::fromUtf8("école")}},
        {"a quote is data",
         8,
         Composers,
         {{"", "Surname", "Same as", "O'Neil"}},
         "",
         "",
         "SELECT * FROM Compositor WHERE Apellidos = 'O''Neil'",
         "Surname Same as 'O'Neil'",
         "Apellidos",
         {"O'Neil"}},
        {"an injection attempt selects nothing extra",
         8,
         Composers,
         {{"", "Surname", "Same as", "x' OR 'a'='a"}, {"OR", "Date 1", "Same as", "1 OR 1=1"}},
         "",
         "",
         "SELECT * FROM Compositor WHERE (Apellidos = 'x'' OR ''a''=''a' OR Fecha1 = -1)",
         "(Surname Same as 'x' OR 'a'='a' OR Date 1 Same as '1 OR 1=1') ",
         "Apellidos",
         {}},
        {"work: text numbers compare as text, seconds as numbers",
         9,
         "INSERT INTO Obra (Nombre, Numero, TiempoTotal, Movimientos, Autor) VALUES "
         "('Sonata', '9', 4000, 'Allegro#Adagio#', 'Haydn'), ('Sonata', '10', 5000, 'Presto#', 'Bach'), "
         "('Quartet', '7', 100, 'Allegro vivace#', 'Mozart')",
         {{"", "No.", "Bigger than", "5"}, {"AND", "Total Time", "Bigger than", "3600"}},
         "Author",
         "Ascending",
         "SELECT * FROM Obra WHERE (Numero > '5' AND TiempoTotal > 3600) ORDER BY Autor ASC",
         "(No. Bigger than '5' AND Total Time Bigger than '3600') ",
         "Autor",
         {"Haydn"}},
        {"work: movements",
         9,
         "INSERT INTO Obra (Nombre, Movimientos, Autor) VALUES ('Sonata', 'Allegro#Adagio#', 'Haydn'), "
         "('Sonata', 'Presto#', 'Bach'), ('Quartet', 'Allegro vivace#', 'Mozart')",
         {{"", "Movements", "Contains", "Allegro"}, {"OR", "Movements", "Same as", "Presto"}},
         "No. of Movements",
         "Historical",
         "SELECT * FROM Obra WHERE (Movimientos LIKE '*Allegro*' OR Movimientos = 'Presto')",
         "(Movements Contains 'Allegro' OR Movements Same as 'Presto') ",
         "Autor",
         {"Haydn", "Mozart"}},
        {"orchestra: the type goes with its own name condition",
         10,
         "INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('1', 'Vienna Philharmonic'), ('2', 'Phil "
         "Ensemble'), "
         "('3', 'Chamber Choir'), ('1', 'Chamber Choir'), ('1', 'Berlin Philharmonic')",
         {{"", "Orchestra", "Contains", "Phil"}, {"OR", "Choir", "Same as", "Chamber Choir"}},
         "Orchestra",
         "Ascending",
         "SELECT * FROM Orquesta WHERE (Nombre LIKE '*Phil*' AND OrqGrpCor='1' OR Nombre = 'Chamber Choir' "
         "AND "
         "OrqGrpCor='3') ORDER BY Nombre ASC",
         "(Orchestra Contains 'Phil' OR Choir Same as 'Chamber Choir') ",
         "Nombre",
         {"Berlin Philharmonic", "Chamber Choir", "Vienna Philharmonic"}},
        {"orchestra: no record has two types",
         10,
         "INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('2', 'Trio Wanderer'), ('3', 'Trio Choir')",
         {{"", "Ensemble", "Contains", "Trio"}, {"AND", "Choir", "Contains", "Trio"}},
         "",
         "",
         "SELECT * FROM Orquesta WHERE (Nombre LIKE '*Trio*' AND OrqGrpCor='2' AND Nombre LIKE '*Trio*' AND "
         "OrqGrpCor='3')",
         "(Ensemble Contains 'Trio' AND Choir Contains 'Trio') ",
         "Nombre",
         {}},
        {"orchestra: gender and date carry no type",
         10,
         "INSERT INTO Orquesta (OrqGrpCor, Nombre, Genero, Fecha) VALUES ('1', 'A', 'Baroque', 1950), "
         "('3', 'B', 'baroque', 1800), ('2', 'C', 'Early', 1990)",
         {{"", "Gender", "Same as", "Baroque"}, {"AND", "Date", "Bigger than", "1900"}},
         "Choir",
         "Descending",
         "SELECT * FROM Orquesta WHERE (Genero = 'Baroque' AND Fecha > 1900) ORDER BY Nombre DESC",
         "(Gender Same as 'Baroque' AND Date Bigger than '1900') ",
         "Nombre",
         {"A"}},
        {"conductor: its own table",
         11,
         "INSERT INTO Director (Nombre, Apellidos) VALUES ('Evgeny', 'Mravinsky'), ('Kirill', 'Kondrashin'), "
         "('Valery', 'Gergiev'), ('Yevgeny', 'Svetlanov'), ('Karl', 'Böhm')",
         {{"", "Surname", "Contains", "ov"}, {"OR", "Surname", "Does not contain", "i"}},
         "",
         "",
         "SELECT * FROM Director WHERE (Apellidos LIKE '*ov*' OR Apellidos NOT LIKE '*i*')",
         "(Surname Contains 'ov' OR Surname Does not contain 'i') ",
         "Apellidos",
         {"Svetlanov", QString::fromUtf8("Böhm")}},
        {"performer: the instrument is text",
         12,
         "INSERT INTO Interprete (Nombre, Apellidos, Instrumento, Fecha1) VALUES ('Emma', 'Kirkby', "
         "'Soprano', 1949), "
         "('Anne', 'Sofie', 'Mezzo', 1955), ('Jan', 'Bach', 'Violin', 1980), ('Ruth', 'Bachmann', 'soprano', "
         "1890)",
         {{"", "Surname", "Contains", "Bach"},
          {"OR", "Instrument - Voice", "Same as", "Soprano"},
          {"AND", "Date 1", "Smaller than", "1950"}},
         "Instrument - Voice",
         "Descending",
         "SELECT * FROM Interprete WHERE ((Apellidos LIKE '*Bach*' OR Instrumento = 'Soprano') AND Fecha1 < "
         "1950) "
         "ORDER BY Instrumento DESC",
         "((Surname Contains 'Bach' OR Instrument - Voice Same as 'Soprano')  AND Date 1 Smaller than "
         "'1950') ",
         "Apellidos",
         {"Kirkby", "Bachmann"}},
        {"format: every field is text; the sort index shifts past Notes",
         13,
         "INSERT INTO Soporte (Discografica, Recopilacion, Emplazamiento) VALUES ('Classic Records', '1995', "
         "'A'), "
         "('Classic FM', '20', 'C'), ('Decca', '2000', 'B'), ('Naxos Classical', '0999', 'D')",
         {{"", "Record Company", "Contains", "Classic"}, {"AND", "( P )", "Bigger than", "1990"}},
         "Location",
         "Descending",
         "SELECT * FROM Soporte WHERE (Discografica LIKE '*Classic*' AND Recopilacion > '1990') ORDER BY "
         "Emplazamiento DESC",
         "(Record Company Contains 'Classic' AND ( P ) Bigger than '1990') ",
         "Discografica",
         {"Classic FM", "Classic Records"}},
        {"instrument: century and date are numbers",
         36,
         "INSERT INTO Instrumento (Instrumento, Constructor, Siglo, Fecha) VALUES ('Violin', 'Stradivari', "
         "18, 1715), "
         "('Piano', 'Steinway & Sons', 19, 1880), ('Lute', 'Anon', 16, 1550), ('Organ', 'Harrison', 20, "
         "1690)",
         {{"", "Date", "Bigger than", "1700"},
          {"AND", "Maker", "Contains", "son"},
          {"OR", "Century", "Same as", "XVIII"}},
         "",
         "",
         "SELECT * FROM Instrumento WHERE ((Fecha > 1700 AND Constructor LIKE '*son*') OR Siglo = -1)",
         "((Date Bigger than '1700' AND Maker Contains 'son')  OR Century Same as 'XVIII') ",
         "Instrumento",
         {"Piano"}},
        {"grouping",
         37,
         "INSERT INTO Agrupacion (Entidad, Ciudad, Pais, Actividad) VALUES ('A', 'Madrid', 'Spain', '10'), "
         "('B', 'Wien', 'Austria', '6'), ('C', 'Paris', 'France', '4')",
         {{"", "Country", "Same as", "Spain"}, {"OR", "City", "Contains", "Wien"}},
         "Activity",
         "Ascending",
         "SELECT * FROM Agrupacion WHERE (Pais = 'Spain' OR Ciudad LIKE '*Wien*') ORDER BY Actividad ASC",
         "(Country Same as 'Spain' OR City Contains 'Wien') ",
         "Entidad",
         {"A", "B"}},
        {"event: activity is text",
         38,
         "INSERT INTO Evento (Evento, Actividad, Fecha) VALUES ('A', '10', 1850), ('B', '6', 1950), ('C', "
         "'4', 1700)",
         {{"", "Activity", "Bigger than", "5"}, {"AND", "Date", "Contains", "19"}},
         "",
         "",
         "SELECT * FROM Evento WHERE (Actividad > '5' AND Fecha LIKE '*19*')",
         "(Activity Bigger than '5' AND Date Contains '19') ",
         "Evento",
         {"B"}},
        {"scenario",
         39,
         "INSERT INTO Escenario (Escenario, Ciudad, Pais, Fecha) VALUES ('Opera', 'Paris', 'France', 1875), "
         "('Liceu', 'Barcelona', 'Spain', 1847), ('Parco', 'Roma', 'Italy', 1950), ('Old', 'Paris', "
         "'France', 1800)",
         {{"", "City", "Contains", "Par"},
          {"AND", "Date", "Bigger than", "1850"},
          {"OR", "Country", "Same as", "Spain"}},
         "City",
         "Ascending",
         "SELECT * FROM Escenario WHERE ((Ciudad LIKE '*Par*' AND Fecha > 1850) OR Pais = 'Spain') ORDER BY "
         "Ciudad ASC",
         "((City Contains 'Par' AND Date Bigger than '1850')  OR Country Same as 'Spain') ",
         "Escenario",
         {"Liceu", "Opera"}},
        {"publication: a later number keeps what was typed",
         40,
         "INSERT INTO Publicacion (Titulo, Fecha, Emplazamiento) VALUES ('Grove', 1980, 'Shelf 2'), "
         "('Baker', 1900, 'Shelf 1'), ('Groves', 2001, 'Shelf 3')",
         {{"", "Title", "Contains", "grove"}, {"AND", "Date", "Smaller than", " 2000"}},
         "Location",
         "Descending",
         "SELECT * FROM Publicacion WHERE (Titulo LIKE '*grove*' AND Fecha <  2000) ORDER BY Emplazamiento "
         "DESC",
         "(Title Contains 'grove' AND Date Smaller than ' 2000') ",
         "Titulo",
         {"Grove"}},
        {"station",
         41,
         "INSERT INTO Emisora (Emisora, Medio, Frecuencia, Fecha) VALUES ('Radio 3', 'FM', '98.5', 1950), "
         "('Klassik', 'DAB', '12C', 2000)",
         {{"", "Media", "Does not contain", "dab"}},
         "Frequency",
         "Ascending",
         "SELECT * FROM Emisora WHERE Medio NOT LIKE '*dab*' ORDER BY Frecuencia ASC",
         "Media Does not contain 'dab'",
         "Emisora",
         {"Radio 3"}},
        {"internet: the first number keeps its blank, later ones are written back",
         42,
         "INSERT INTO Internet (Titulo, URL, Fecha) VALUES ('Bach', 'www.bach.de', 1995), "
         "('Handel', 'www.handel.org', 1985), ('Haydn', 'www.haydn.at', 2005)",
         {{"", "Date", "Bigger than", " 1990"},
          {"OR", "Date", "Smaller than", " 1990.0"},
          {"AND", "URL", "Contains", ".de"}},
         "URL",
         "Descending",
         "SELECT * FROM Internet WHERE ((Fecha >  1990 OR Fecha < 1990) AND Url LIKE '*.de*') ORDER BY Url "
         "DESC",
         "((Date Bigger than ' 1990' OR Date Smaller than ' 1990.0')  AND URL Contains '.de') ",
         "Titulo",
         {"Bach"}},
    };
    return s;
}

// Adds nothing to SelectTest; it gives the sequences a suite name of their own, since GoogleTest
// groups tests by their fixture class.
class SelectKindsTest : public SelectTest {};

// Takes the rows one after another through the same steps: store the records, build the filters,
// check what is kept while building, accept, then check the query, the records and the state. The
// checks written here are EXPECT, so one that fails does not keep the later rows from running.
TEST_F(SelectKindsTest, FilterSequencesOfEveryKind) {
    for (const Sequence& q : sequences()) {
        SCOPED_TRACE(q.what);
        const int n = q.number;
        // Several rows share a kind (six use Compositor), so without this the records of the row
        // before would still be there and be found twice.
        sql("DELETE FROM " + kind(n).table());
        sql(q.seed);
        // The records go in by SQL and not through a window, so the restart must come after them
        // and before the count is read and the window opened.
        restart();
        // Taken from the kind's state and not counted from the seed, so the next check says that
        // window and state agree, not that the total is right.
        const qint64 total = state(n).Cont;
        open(n);
        EXPECT_EQ(text("LabNumRegTotal"), QString::number(total));
        // A new selection starts with an empty condition; filters added after it do not join those
        // accepted before.
        click("BtnNueva");
        // The list shows a filter as three lines, and a later filter has an indented line with its
        // joiner in front. Three filters make 3 + 4 + 4 = 11 lines.
        QStringList expectedLines;
        for (size_t i = 0; i < q.steps.size(); ++i) {
            const Step& s = q.steps[i];
            addFilter(s.joiner, s.field, s.criterion, s.value);
            if (i > 0) expectedLines << "       " + s.joiner;
            expectedLines << s.field << s.criterion << "'" + s.value + "'";
        }
        EXPECT_EQ(lines(), expectedLines);
        EXPECT_EQ(text("LabNumFiltros"), QString::number(q.steps.size()));
        // 0 while the selection is being built, 2 once it is accepted (checked below). The
        // readable text and the list are kept in the state already at this point, before Accept.
        EXPECT_EQ(state(n).MemoSelNT, 0);
        EXPECT_EQ(state(n).MemoSelValorFiltro, q.readable);
        // The lines are stored as one string with "#" after each of them, the last included:
        // Surname#Contains#'ov'#. A "#" inside a value would read as a line end, so values must
        // not hold one.
        EXPECT_EQ(state(n).MemoSelLista, expectedLines.join('#') + '#');
        // Must come before Accept, which builds the ORDER BY from the combos as they stand.
        if (!q.sortField.isEmpty()) sortBy(q.sortField, q.direction);
        click("BtnAceptar");
        // Checked ahead of the query: a refused Accept tells a message and can fall back to the
        // whole table, which would make the mismatches below hard to read.
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(data(n).RecordSource(), q.query);
        // The query text alone does not prove the result: case, accents and the "*" wildcard
        // depend on how the database compares, so the records are checked too.
        EXPECT_EQ(found(n, q.column), q.found);
        const KindState& st = state(n);
        EXPECT_EQ(st.ContSel, q.found.size());
        // The cast keeps both sides of the comparison signed; size() is unsigned.
        EXPECT_EQ(st.ContFil, static_cast<qint64>(q.steps.size()));
        // Expected to be 1 even when nothing was found, as in the row with the injection attempt,
        // where ContSel is 0.
        EXPECT_EQ(st.Posicion, 1);
        EXPECT_EQ(st.MemoSelNT, 2);
        // Stays empty although the label LabOpcionSQL shows the readable text; that text is kept
        // in MemoSelValorFiltro.
        EXPECT_EQ(st.MemoSelOpcionSQL, "");
        EXPECT_EQ(st.MemoSelValorFiltro, q.readable);
        EXPECT_EQ(st.MemoSelLista, expectedLines.join('#') + '#');
        EXPECT_EQ(text("LabNumReg"), QString::number(q.found.size()));
        EXPECT_EQ(text("LabNumRegFiltros"), QString::number(q.steps.size()));
        EXPECT_EQ(text("LabOpcionSQL"), q.readable);
        EXPECT_EQ(c<QWidget>("LabOpcionSQL")->toolTip(), q.readable);
        // The stored sort choice names the sort field at its own index.
        const QString sortShown = q.sortField.isEmpty() ? kind(n).sorts[0].label : q.sortField;
        // The index counts the entries of ComboCampoOrden, not those of ComboCampo, which has one
        // field more. With no sort chosen the first sort field is expected. value() gives an empty
        // string for an index out of range, such as -1, so a wrong index fails the check instead
        // of stopping the program.
        EXPECT_EQ(items("ComboCampoOrden").value(st.MemoSelCampoOrden), sortShown);
        // The same pattern is expected after a refused Accept, so it shows that building has
        // ended, not that the selection was accepted.
        EXPECT_EQ(pattern(), "BtnNueva BtnTodo");
    }
}

// What the Select window of one kind must look like before a filter is entered, and how long a
// value it takes. The numbers are written out by hand so that a change in the kind's own
// description shows up as a failure.
struct KindExpect {
    int number;
    const char* table;
    const char* title;
    // Both counts leave out the heading entry that ends each combo. sorts is one less than fields
    // in each row, because Notes can be filtered on but not sorted by. maxLength is in characters.
    int fields, sorts, maxLength;
    // Not to be worked out from fields: it is one more in the other kinds, but Orquesta has 6
    // fields and shows "5", as three of its fields (Orchestra, Ensemble, Choir) test the one
    // column Nombre.
    const char* fieldsPerRecord;
    // Counted from 0 and listed in ascending order, since the test collects them in that order and
    // compares the whole vector. Empty for a kind whose fields are all text, such as 13.
    std::vector<int> numeric; // ComboCampo indexes of the fields compared as numbers
};

// Built at the first call, so the list is ready whenever the instantiation below asks for it. A
// kind added here gets only the checks of its window; its queries need a row in sequences() as
// well.
const std::vector<KindExpect>& kindExpects() {
    static const std::vector<KindExpect> expects = {
        {8, "Compositor", "Composer", 5, 4, 50, "6", {2, 3}},
        {9, "Obra", "Work", 15, 14, 75, "16", {7, 8, 11, 12}},
        {10, "Orquesta", "Orchestra-Ensemble", 6, 5, 75, "5", {4}},
        {11, "Director", "Conductor", 5, 4, 50, "6", {2, 3}},
        {12, "Interprete", "Performer", 6, 5, 50, "7", {3, 4}},
        {13, "Soporte", "Format", 10, 9, 70, "11", {}},
        {36, "Instrumento", "Instrument", 6, 5, 50, "7", {3, 4}},
        {37, "Agrupacion", "Grouping", 6, 5, 75, "7", {3}},
        {38, "Evento", "Event", 6, 5, 75, "7", {3}},
        {39, "Escenario", "Scenario", 6, 5, 75, "7", {3}},
        {40, "Publicacion", "Publication - Video", 9, 8, 75, "10", {6}},
        {41, "Emisora", "Station", 7, 6, 75, "8", {5}},
        {42, "Internet", "http://www.", 6, 5, 75, "7", {4}},
    };
    return expects;
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base beside the one of SelectTest.
class SelectKindTest : public SelectTest, public ::testing::WithParamInterface<KindExpect> {};
// Makes a separate test for each kind, named by KindName(), so that a failure names the kind and
// one kind can be run alone.
INSTANTIATE_TEST_SUITE_P(Kinds, SelectKindTest, ::testing::ValuesIn(kindExpects()), KindName());

// Reads the window as it opens, before any click, and only then starts a selection to try the
// length limit. The order matters, as the prompt text in the value box is read before something is
// typed there.
TEST_P(SelectKindTest, HasItsTitleFieldsAndLimit) {
    const KindExpect& e = GetParam();
    SelectWindow& w = open(e.number);
    EXPECT_EQ(w.formName(), WindowRegistry::formName(e.number));
    EXPECT_EQ(text("LabBaseDatos"), e.title);
    // The label moves down with the kind's tabIndex. Multiplying the pixels by 15 keeps the
    // comparison in whole numbers: a tabIndex of 2 expects 1200 + 780 = 1980, which is a top of
    // 132 pixels, and each further index adds 26.
    EXPECT_EQ(c<QWidget>("LabBaseDatos")->geometry().top() * 15, 1200 + 390 * kind(e.number).kind->tabIndex);
    EXPECT_EQ(c<QWidget>("ListFiltros")->toolTip(), "Filters");
    // The extra entry is the heading "FIELD". It comes last, so the fields keep indexes from 0
    // that match the kind's list of filters.
    EXPECT_EQ(items("ComboCampo").size(), e.fields + 1);
    EXPECT_EQ(items("ComboCampo").last(), "              FIELD");
    EXPECT_EQ(items("ComboCriterio"), QStringList({"Same as", "Contains", "Does not contain", "Smaller than",
                                                   "Bigger than", "            CRITERIA"}));
    EXPECT_EQ(items("ComboCampoOrden").size(), e.sorts + 1);
    // With Notes left out, the fields after it have a sort index one lower than their filter
    // index, so the two must not be used for each other.
    EXPECT_FALSE(items("ComboCampoOrden").contains("Notes"));
    EXPECT_EQ(items("ComboCriterioOrden"), QStringList({"Ascending", "Descending", "Historical"}));
    EXPECT_EQ(text("LabNumCampos"), e.fieldsPerRecord);
    // Rebuilds the list of numeric fields from the kind's filters. A field wrongly marked changes
    // its queries: as text, '10' sorts before '5'; as a number, a value such as "XVIII" becomes
    // -1.
    std::vector<int> numeric;
    for (size_t i = 0; i < kind(e.number).filters.size(); ++i)
        if (kind(e.number).filters[i].numeric) numeric.push_back(static_cast<int>(i));
    EXPECT_EQ(numeric, e.numeric);
    EXPECT_EQ(text("TxtValFiltro"), "          FILTER Value");
    // The value box takes its kind's number of characters and no more.
    click("BtnNueva");
    // Five characters too many: for a limit of 50, 55 are typed and 50 must remain.
    typeValue(QString(e.maxLength + 5, 'q'));
    EXPECT_EQ(text("TxtValFiltro").size(), e.maxLength);
    click("BtnAnadir");
    // Checks that the stored filter holds the same shortened value as the box. Counting works
    // because "q" is taken to appear in the value alone; a label with a "q" in this text would
    // upset the count.
    EXPECT_EQ(state(e.number).MemoSelValorFiltro.count('q'), e.maxLength);
}

} // namespace
