// The Recording List - Print window on a selection accepted in the Recording Select window: the
// Recordings it found, in order, with their counters, listed and printed with the selection's filters.
#include "recording_select_fixture.h"

#include "printing/printed_list.h"
#include "printing/recording_surface.h"
#include "recording/recording_list_window.h"
#include "windows/list/list_grid.h"

namespace {

// Follows a selection from the Recording Select window to the List - Print window and on to paper.
// Two selections are accepted one after the other, and the second one's Recordings, counters and
// filter text must be what the list window shows. Four items are then clicked and listed in the
// grid, and the printout goes to a recording surface whose lines are compared with the same rows.
class ListSelectionTest : public RecordingSelectTest {};

TEST_F(ListSelectionTest, TheAcceptedSelectionIsListedAndPrinted) {
    openSelect();
    addFilter("", "COM Surname", "Same as", "Handel");
    addFilter("AND", "PER Surname", "Same as", "Kirkby");
    press("BtnAceptar");
    ASSERT_EQ(found(), QStringList({"2"}));
    // This filter replaces the accepted pair instead of narrowing it: Recording 4 comes in, and
    // the filter counter below reads 1.
    addFilter("", "WOR Work", "Contains", "ess");
    press("BtnAceptar");
    ASSERT_EQ(found(), QStringList({"2", "4"}));

    openTabs(3, 6);
    ASSERT_EQ(shown(), 28);
    auto& w = dynamic_cast<FormReg1LisGrabacion&>(ctx->registry().window(28));
    EXPECT_EQ(text("LabNumRegSeleccion"), "2");
    EXPECT_EQ(text("LabNumFiltros1"), "1");
    auto* l = c<QListWidget>("List");
    for (int i : {1, 4, 21, 27}) {
        // The click goes to viewport coordinates, so the item has to be scrolled into view first.
        l->scrollToItem(l->item(i));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
    }
    click("BtnListar");
    ListGrid& g = *w.grid();
    ASSERT_EQ(g.Rows(), 3);
    QStringList rows;
    for (int r = 1; r < 3; ++r)
        rows << QStringList({g.text(r, 0), g.text(r, 1), g.text(r, 2), g.text(r, 3), g.text(r, 4)}).join('|');
    // The first column is the order number within the selection, not the key: Recordings 2 and 4
    // are numbered 1 and 2.
    EXPECT_EQ(rows, QStringList({"1|Handel|Messiah|Kirkby|CD", "2|Handel|Messiah||LP"}));

    std::shared_ptr<RecordingSurface> printer;
    // Must be set before BtnImprimir is clicked; the outer pointer keeps the surface for reading
    // afterwards.
    w.printout()->openPrinter = [&] {
        printer = std::make_shared<RecordingSurface>();
        return std::static_pointer_cast<PrintSurface>(printer);
    };
    click("BtnImprimir");
    ASSERT_TRUE(printer);
    const QStringList lines = printer->lineTexts();
    ASSERT_EQ(lines.size(), 8) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[2], "Selection:   / 2 R / 39 F / 1 Fl /");
    EXPECT_EQ(lines[3], "Filters:   / " + recording().MemoSelValorFiltro + " /");
    EXPECT_TRUE(lines[3].contains("WOR Work")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "Order:   / Field / Histórical /");
    EXPECT_EQ(lines[5], "Print:   ( 4 F ) / COM Surname / WOR Work / PER Surname / FOR Format /");
    EXPECT_EQ(lines[6], "1- /  Handel  /  Messiah  /  Kirkby  /  CD  /");
    EXPECT_EQ(lines[7], "2- /  Handel  /  Messiah  /  -  /  LP  /");
    EXPECT_TRUE(takeMessages().empty());
}

} // namespace
