// A Recording's links looked up again and turned into its list cells and its printed line: a table of
// Recordings (no links, every link, missing members, movements with and without durations), the data
// controls pointed back at their whole tables, reads by key, the movement decoding and the seconds split.
#include "recording_fixture.h"

#include "data/errors.h"
#include "printing/print_surface.h"
#include "recording/recording_links.h"
#include "recording/recording_list_items.h"
#include "windows/list/list_cells.h"

#include <gtest/gtest.h>

namespace {

// Checks how the records linked to a Recording are read into a RecordingLinks, and how those links
// become list cells and a printed line. The fixture seeds five Recordings before it opens the
// context; linksOf then moves the Recording control to one of them and reads the link groups asked
// for. A table of cases compares cells and line for a choice of items, and the other tests look at
// the data controls left behind, the statements run, failing reads and the decoding of movement
// times. In the expected texts CR parts the entries of one cell, and None is the printed field of
// an empty item.
const QString CR = QStringLiteral("\r");
const QString None = QStringLiteral("  -  /");

class RecordingLinksTest : public RecordingTest {
  protected:
    void SetUp() override {
        // Calls ContextTest's SetUp by name, so an override in RecordingTest does not run. The
        // seeding and opening are done here instead, with openContext() last so that the controls
        // open on the finished rows.
        ContextTest::SetUp();
        seed();
        // Works 3 and 4: two movements with durations, and two without.
        sql("INSERT INTO Obra (Nombre, Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos) "
            "VALUES "
            "('Sonata', 'Allegro#Adagio#', ' 425# 642#', 1067, 2), ('Suite', 'Largo#Presto#', '', 0, 0)");
        // 1 no links; 2 every link; 3 a missing Composer and missing members; 4 and 5 the Works 3 and 4.
        sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (-1, -1, -1, ''), "
            "(1, 1, 1, 'Live' || char(13) || 'recording'), (99, 2, 2, ''), (2, 3, 2, ''), (3, 4, 2, '')");
        sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (2, 1), (2, 3)");
        // Recording 2 links conductor 2 before conductor 1, so the expected "John Eliot", "Carlos"
        // follows the order of the link rows and not the conductors' keys. Key 99 belongs to no
        // seeded record and stands for a member that is gone.
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (2, 2), (2, 1), (3, 3), (3, 99)");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (2, 1), (2, 2), (2, 3), (3, "
            "99)");
        openContext();
    }
    // The links of the k-th Recording (1-based), as the List - Print window reads them.
    RecordingLinks linksOf(int k, unsigned groups) {
        // Positions count from 0 while k counts from 1. The links are read for the control's
        // current row, so the move has to come first.
        f().Data(Kinds::Grabacion).setAbsolutePosition(k - 1);
        return CargaEnlacesGrabacion(*ctx, groups);
    }
    // Turns item indexes into one flag per item. An index must lie between 0 and Count - 1, as the
    // vector is not range checked.
    static std::vector<bool> choice(std::initializer_list<int> items) {
        std::vector<bool> chosen(RecordingList::Count, false);
        for (int i : items)
            chosen[static_cast<size_t>(i)] = true;
        return chosen;
    }
    static std::vector<bool> everything() { return std::vector<bool>(RecordingList::Count, true); }
};

// One choice of items on one Recording: cells holds an entry for each chosen item except the
// picture (33), and line is the whole printed text for the same choice.
struct Case {
    const char* what;
    int recording;
    std::vector<bool> chosen;
    QStringList cells;
    QString line;
};

TEST_F(RecordingLinksTest, CellsAndPrintedLines) {
    QStringList noCells;
    // 33 cells for 34 items, because the picture has no text cell. Item 15, the total time, reads
    // "00:00:00" even without a Work, while the number of movements (16) is then empty; with a
    // Work that has none it is "0".
    for (int i = 0; i < 33; ++i)
        noCells << (i == 15 ? "00:00:00" : "");
    // The columns of a linked kind keep the same number of entries, so the n-th entries belong
    // together. The third performer has no instrument, which is why "Piano", "Soprano" ends in a
    // CR with an empty third entry.
    const QStringList allCells = {"Johann Sebastian",
                                  "Bach",
                                  "1685",
                                  "1750",
                                  "Messiah",
                                  "1",
                                  "D major",
                                  "Op.",
                                  "56",
                                  "HWV",
                                  "56",
                                  "1741",
                                  "",
                                  "An oratorio",
                                  "Overture   0:2:5" + CR + "Comfort ye   1:0:0",
                                  "01:02:05",
                                  "2",
                                  "Berliner Philharmoniker" + CR + "The English Concert",
                                  "John Eliot" + CR + "Carlos",
                                  "Gardiner" + CR + "Kleiber",
                                  "Glenn" + CR + "Emma" + CR + "Anner",
                                  "Gould" + CR + "Kirkby" + CR + "Bylsma",
                                  "Piano" + CR + "Soprano" + CR,
                                  "DG",
                                  "415 861-2",
                                  "Archiv",
                                  "A1",
                                  "CD",
                                  "DDD",
                                  "1987",
                                  "1988",
                                  "Shelf 3",
                                  "Live" + CR + "recording"};
    // In print the entries are joined by " * " instead of CR, and a conductor's or performer's
    // columns merge into one field per kind. The CR inside the notes is text of a single value and
    // stays as it is.
    const QString allLine =
        " 2- /  Johann Sebastian  /  Bach  /  1685  /  1750  /  Messiah  /  1  /  D major  /  Op.  /  56  /"
        "  HWV  /  56  /  1741  /  -  /  An oratorio  /  Overture  0:2:5 * Comfort ye  1:0:0  /  01:02:05  /"
        "  2  /  Berliner Philharmoniker * The English Concert  /  John Eliot Gardiner * Carlos Kleiber  /"
        "  Glenn Gould, Piano * Emma Kirkby, Soprano * Anner Bylsma,   /  DG  /  415 861-2  /  Archiv  /"
        "  A1  /  CD  /  DDD  /  1987  /  1988  /  Shelf 3  /  Live" +
        CR + "recording  /";
    // The 30 empty fields of the first case come from 33 text items, less one for the conductor's
    // two columns and two for the performer's three. A missing member still takes up an entry:
    // "Trevor" plus CR in the cell, " * " and blanks in print. A lone missing performer therefore
    // prints as "  ,   /", whereas a kind without link rows prints None. Zero times and counts
    // show in the cells but print as None, and a Composer date of 0 is empty in both.
    const std::vector<Case> cases = {
        {"no links, every item", 1, everything(), noCells, " 1- /" + None.repeated(30)},
        {"every link, every item", 2, everything(), allCells, allLine},
        {"only the picture", 2, choice({33}), {}, " 2- /"},
        {"missing Composer, Work without movements, a missing conductor and performer",
         3,
         choice({1, 14, 15, 16, 17, 18, 19, 20, 22}),
         {"", "", "00:00:00", "0", "", "Trevor" + CR, "Pinnock" + CR, "", ""},
         " 3- /" + None + None + None + None + None + "  Trevor Pinnock *    /  ,   /"},
        {"movements with durations",
         4,
         choice({14, 15, 16}),
         {"Allegro   0:7:5" + CR + "Adagio   0:10:42", "00:17:47", "2"},
         " 4- /  Allegro  0:7:5 * Adagio  0:10:42  /  00:17:47  /  2  /"},
        {"movements without durations",
         5,
         choice({14, 15, 16}),
         {"Largo   0:0:0" + CR + "Presto   0:0:0", "00:00:00", "0"},
         " 5- /  Largo  0:0:0 * Presto  0:0:0  /" + None + None},
        {"conductor surnames only",
         2,
         choice({19}),
         {"Gardiner" + CR + "Kleiber"},
         " 2- /  Gardiner * Kleiber  /"},
        {"conductor names only",
         2,
         choice({18}),
         {"John Eliot" + CR + "Carlos"},
         " 2- /  John Eliot * Carlos  /"},
        {"performer name and instrument",
         2,
         choice({20, 22}),
         {"Glenn" + CR + "Emma" + CR + "Anner", "Piano" + CR + "Soprano" + CR},
         " 2- /  Glenn, Piano * Emma, Soprano * Anner,   /"},
        {"performer name and surname",
         2,
         choice({20, 21}),
         {"Glenn" + CR + "Emma" + CR + "Anner", "Gould" + CR + "Kirkby" + CR + "Bylsma"},
         " 2- /  Glenn Gould * Emma Kirkby * Anner Bylsma  /"},
        {"performer surname and instrument",
         2,
         choice({21, 22}),
         {"Gould" + CR + "Kirkby" + CR + "Bylsma", "Piano" + CR + "Soprano" + CR},
         " 2- /  Gould, Piano * Kirkby, Soprano * Bylsma,   /"},
        {"performer instrument only",
         2,
         choice({22}),
         {"Piano" + CR + "Soprano" + CR},
         " 2- /  Piano * Soprano *   /"},
        {"a Composer date of 0, the Format and notes",
         4,
         choice({2, 3, 23, 27, 31, 32}),
         {"", "1759", "EMI", "LP", "", ""},
         " 4- /" + None + "  1759  /  EMI  /  LP  /" + None + None},
        {"no orchestra", 3, choice({17}), {""}, " 3- /" + None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads just the groups the choice needs, so a group missing from groupsFor would show up
        // here as empty cells.
        const RecordingLinks links = linksOf(c.recording, RecordingList::groupsFor(c.chosen));
        EXPECT_EQ(RecordingList::listCells(links, c.chosen), c.cells);
        EXPECT_EQ(RecordingList::printedLine(c.recording, links, c.chosen), c.line);
    }
}

TEST_F(RecordingLinksTest, OnlyTheGroupsAskedForAreRead) {
    const RecordingLinks links = linksOf(2, LinkGroup::Work | LinkGroup::Performers);
    EXPECT_TRUE(links.composer.isEmpty());
    EXPECT_TRUE(links.format.isEmpty());
    EXPECT_TRUE(links.orchestras.empty());
    EXPECT_TRUE(links.conductors.empty());
    EXPECT_EQ(links.work.value("Nombre"), "Messiah");
    ASSERT_EQ(links.performers.size(), 3u);
    EXPECT_EQ(links.performers[2][0], "Anner");
    // The Recording's own key is filled in although it belongs to none of the groups asked for.
    EXPECT_EQ(links.IdGrabacion, "2");
    // The picture has no cell of its own but still needs the Format record. The notes (32) are a
    // field of the Recording itself and need no group.
    EXPECT_EQ(RecordingList::groupsFor(choice({33})), unsigned(LinkGroup::Format));
    EXPECT_EQ(RecordingList::groupsFor(choice({32})), 0u);
    EXPECT_EQ(RecordingList::groupsFor(choice({0, 19, 21})),
              unsigned(LinkGroup::Composer | LinkGroup::Conductors | LinkGroup::Performers));
}

// Whatever was read, the nine data controls end on their whole tables, first rows, with these texts;
// the Recording's own control does not move.
TEST_F(RecordingLinksTest, DataControlsPointedBackAtTheirWholeTables) {
    // The texts are compared character by character, and some of them end in a space.
    const std::vector<std::pair<int, QString>> resets = {
        {Kinds::Compositor, "SELECT * FROM Compositor "},
        {Kinds::Obra, "SELECT * FROM Obra"},
        {Kinds::Director, "SELECT * FROM Director"},
        {Kinds::Orquesta, "SELECT * FROM Orquesta "},
        {Kinds::Soporte, "SELECT * FROM Soporte"},
        {Kinds::Interprete, "SELECT * FROM Interprete"},
        {Kinds::RelacionDirector, "SELECT * FROM RelacionDirector "},
        {Kinds::RelacionOrquesta, "SELECT * FROM RelacionOrquesta "},
        {Kinds::RelacionInterprete, "SELECT * FROM RelacionInterprete "},
    };
    // With 0 no group is read at all, yet the controls must still be reset.
    for (unsigned groups : {0u, unsigned(LinkGroup::All), unsigned(LinkGroup::Conductors)}) {
        SCOPED_TRACE(groups);
        for (const auto& [index, text] : resets) {
            DataControl& d = f().Data(index);
            // Empties each control first, so that a full count afterwards can only come from the
            // reset done during the read.
            d.setRecordSource(
                QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(Kinds::byData(1, index).table));
            d.Refresh();
        }
        linksOf(3, groups);
        for (const auto& [index, text] : resets) {
            DataControl& d = f().Data(index);
            EXPECT_EQ(d.RecordSource(), text);
            EXPECT_EQ(d.RecordCount(),
                      scalar("SELECT count(*) FROM " + Kinds::byData(1, index).table).toInt())
                << text.toStdString();
            EXPECT_EQ(d.AbsolutePosition(), 0) << text.toStdString();
        }
        // linksOf(3) put the Recording control on position 2, and the resets must leave it there.
        EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), 2);
    }
}

// A kind whose counters still described a selection of its own describe the whole table now in force.
TEST_F(RecordingLinksTest, ASelectionLeftOnALinkedKindIsResetWithItsCounters) {
    KindState& work = state(Kinds::Obra);
    // Fakes a selection of one record by one filter on the Works. The counters must follow the
    // reset, or they would describe a selection no longer in force.
    work.ContSel = 1;
    work.ContFil = 1;
    work.MemoSelValorFiltro = "Name Like '*Mess*'";
    KindState& composer = state(Kinds::Compositor);
    composer.MemoSelCampoOrden = 1; // an order of the whole table stays
    linksOf(1, LinkGroup::All);
    EXPECT_EQ(work.ContSel, work.Cont);
    EXPECT_EQ(work.ContFil, 0);
    EXPECT_TRUE(work.MemoSelValorFiltro.isEmpty());
    EXPECT_EQ(composer.MemoSelCampoOrden, 1);
}

// Every statement a row's read runs finds its rows by key through an index, never by a scan.
TEST_F(RecordingLinksTest, EveryReadGoesByKeyThroughAnIndex) {
    RecordingLinkReader reader(*ctx);
    f().Data(Kinds::Grabacion).setAbsolutePosition(0);
    reader.read(LinkGroup::All); // the selection's ids are read once, when a row is first needed
    QStringList statements;
    // The hook sees the text of each statement; returning 0 lets it run. It is set after the first
    // read, so the ids fetched once per selection are not among the statements judged.
    ctx->db.faultHook = [&](const QString& sql) {
        if (!statements.contains(sql)) statements << sql;
        return 0;
    };
    f().Data(Kinds::Grabacion).setAbsolutePosition(1);
    reader.read(LinkGroup::All);
    // Taken off before the EXPLAIN statements below, which would otherwise add to the very list
    // being looped over.
    ctx->db.faultHook = nullptr;
    // Guards against a loop that passes because hardly anything was recorded.
    ASSERT_GE(statements.size(), 6);
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        QStringList plan;
        // Nothing is bound here, so each placeholder becomes the literal 1. The replacement works
        // on a copy because QString::replace changes its object.
        Statement st = ctx->db.prepare("EXPLAIN QUERY PLAN " + QString(sql).replace("?", "1"));
        // Column 3 of EXPLAIN QUERY PLAN is the readable step: SEARCH visits a subset of rows
        // through a key or index, SCAN walks them all, and TEMP B-TREE means a separate sort.
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            plan << st.columnText(3);
        ASSERT_FALSE(plan.isEmpty());
        for (const QString& step : plan) {
            EXPECT_TRUE(step.startsWith("SEARCH")) << step.toStdString();
            EXPECT_FALSE(step.contains("TEMP B-TREE")) << step.toStdString();
        }
    }
}

TEST_F(RecordingLinksTest, AFailingReadRaisesTheDatabaseError) {
    // Fails each statement that mentions "Director", which covers the link table as well as the
    // conductors. The Composer read on the same reader must still succeed.
    ctx->db.faultHook = [](const QString& sql) { return sql.contains("Director") ? SQLITE_IOERR : 0; };
    f().Data(Kinds::Grabacion).setAbsolutePosition(1);
    RecordingLinkReader reader(*ctx);
    EXPECT_NO_THROW(reader.read(LinkGroup::Composer));
    EXPECT_THROW(reader.read(LinkGroup::Conductors), DbError);
    ctx->db.faultHook = nullptr;
}

TEST(RecordingMovements, DecodingAndTheSecondsSplit) {
    struct M {
        QString names, times;
        std::vector<std::tuple<QString, int, int, int>> out;
    };
    // Each name and time ends at its "#", so "Left" without one is dropped. Names decide the
    // number of movements, and a name without a time gets 0. In "-1x5" the digits read 0, 1, 0, 5,
    // which is 105 seconds or 0:1:45. Hours are not wrapped at a day: 360000 seconds give 100.
    const std::vector<M> cases = {
        {"Allegro#Adagio#", " 125# 3725#", {{"Allegro", 0, 2, 5}, {"Adagio", 1, 2, 5}}},
        {"#", "#", {}},
        {"", "", {}},
        {"Largo#Presto#", "", {{"Largo", 0, 0, 0}, {"Presto", 0, 0, 0}}},
        {"One#Two#", " 59#", {{"One", 0, 0, 59}, {"Two", 0, 0, 0}}},
        {"Trailing#Left", " 60#", {{"Trailing", 0, 1, 0}}},
        {"Long#", " 360000#", {{"Long", 100, 0, 0}}},
        // A sign or any other character stands for a 0 digit.
        {"Odd#", "-1x5#", {{"Odd", 0, 1, 45}}},
    };
    for (const M& c : cases) {
        SCOPED_TRACE(c.names.toStdString() + " | " + c.times.toStdString());
        const auto got = ListCells::movements(c.names, c.times);
        // Must stop the test on a mismatch, since the loop indexes c.out by the size of got.
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& [name, h, m, s] = c.out[i];
            EXPECT_EQ(got[i].name, name);
            EXPECT_EQ(got[i].duration.hours, h);
            EXPECT_EQ(got[i].duration.minutes, m);
            EXPECT_EQ(got[i].duration.seconds, s);
        }
    }
    // The last row needs 64 bits: 4000000000 is above the signed 32-bit range and splits into
    // 1111111 hours (3999999600 seconds) and 400 seconds, that is 6:40.
    const std::vector<std::tuple<std::int64_t, int, int, int>> splits = {
        {0, 0, 0, 0},    {58, 0, 0, 58},      {59, 0, 0, 59},
        {60, 0, 1, 0},   {3599, 0, 59, 59},   {3600, 1, 0, 0},
        {3725, 1, 2, 5}, {86399, 23, 59, 59}, {4000000000LL, 1111111, 6, 40}};
    for (const auto& [t, h, m, s] : splits) {
        const ListCells::Duration d = ListCells::splitSeconds(t);
        EXPECT_EQ(d.hours, h) << t;
        EXPECT_EQ(d.minutes, m) << t;
        EXPECT_EQ(d.seconds, s) << t;
    }
}

// A duration beyond the clock ends the printed line with the overflow error the printout reports.
TEST_F(RecordingLinksTest, AMovementBeyondTheClockIsAnOverflow) {
    // Work 3 is the one Recording 4 links to. Only its first movement's time changes, so item 14
    // alone is enough to meet it.
    sql("UPDATE Obra SET TiempoMovimientos = ' 99999999999#' WHERE Id = 3");
    // Stands outside the try because reading the links must not fail; the error belongs to
    // printing the line.
    const RecordingLinks links = linksOf(4, LinkGroup::Work);
    try {
        RecordingList::printedLine(4, links, choice({14}));
        FAIL() << "no overflow";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.number, PrintErrNo::Overflow);
    }
}

} // namespace
