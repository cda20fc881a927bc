/*
 * Drives the start-up window (0), the ten help pages (windows 58 to 67) and the About window (68)
 * and compares what they show with fixed tables. Most of the tests begin with startUp(), whose
 * click loads the tab strip and leaves working window 15 shown. From there they either open pages
 * by number through MostrarFormulario or walk them with the strip's tabs and the pages' own
 * buttons. ctx->VentanaMostrandose tells which window is shown, and the strip's AyudaAnadir,
 * AyudaMostrar and AyudaListar hold the page each longer chapter reopens. The expected values are
 * written out here, so a change to a page's text, layout or callouts has to be made in these
 * tables too.
 */
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "help/callouts.h"
#include "help/help_pages.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "support/fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

class HelpTest : public ContextTest {
  protected:
    // The strip can be asked for before it is loaded: startUp() calls MostrarFormulario on it
    // first and checks isLoaded() only after the click.
    FormSolapas& strip() { return ctx->formSolapas(); }
    AppWindow& window(int number) { return ctx->registry().window(number); }

    // The start-up window as the main window shows it, and the user's click on its picture.
    void startUp() {
        // Window 0 has to be shown before its label can be found and clicked. The ASSERTs here end
        // only this helper, not the test that called it, so a failed start shows up first as this
        // message and then as whatever the test trips over next.
        strip().MostrarFormulario(0);
        QWidget* go = window(0).control("LabContinuar");
        ASSERT_NE(go, nullptr);
        QTest::mouseClick(go, Qt::LeftButton);
        ASSERT_TRUE(strip().isLoaded());
    }

    // The Help tab with the given chapter tab of TabAyuda (0 General ... 4 List - Print).
    void chooseHelp(int chapter) {
        // The level-one tab goes first, because the chapter tabs belong to its Help tab (3). A tab
        // already at the wanted value is not set again.
        if (strip().TabNivel1->Tab() != 3) strip().TabNivel1->setTab(3);
        if (strip().TabAyuda->Tab() != chapter) strip().TabAyuda->setTab(chapter);
    }

    // Leaves the help for a working window, comes back to the help (its chapter tab reopens the page it
    // remembers) and then chooses the given chapter.
    void leaveAndComeBack(int chapter) {
        // Tab 0 has to bring up window 15 before the return, or coming back would prove nothing
        // about what the strip remembers. If TabAyuda still stands at the wanted chapter, the
        // return to tab 3 alone must reopen the page, as in the walk that starts at 65.
        strip().TabNivel1->setTab(0);
        ASSERT_EQ(ctx->VentanaMostrandose, 15);
        strip().TabNivel1->setTab(3);
        if (strip().TabAyuda->Tab() != chapter) strip().TabAyuda->setTab(chapter);
    }

    // Clicks a button of the window shown at the time of the call. The pages share the button
    // names, so the number has to be read before the click, which may change it. A button the page
    // lacks, such as BtnSiguiente on page 61, fails with its name and the window's number.
    void click(const char* button) {
        const int shown = ctx->VentanaMostrandose;
        auto* b = window(shown).control<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button << " on window " << shown;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The window shown, checked to be the only help page loaded.
    int shownPage() {
        // Returns a number, so it can use EXPECT but not ASSERT, which needs a void function. A
        // wrong page is reported and the number still goes back to the caller's own comparison.
        const int shown = ctx->VentanaMostrandose;
        for (int n = 58; n <= 67; ++n) {
            // isCreated() is asked first, so window(n) is called here only for a page already
            // created. With 60 shown, 58, 59 and 61 to 67 must each be either not created or not
            // loaded.
            if (n != shown) {
                EXPECT_FALSE(ctx->registry().isCreated(n) && window(n).isLoaded()) << n;
            }
        }
        EXPECT_TRUE(window(shown).isLoaded());
        return shown;
    }
};

// Goes through the start-up step by step instead of calling startUp(), because it checks the
// window before the click and the strip's state after it.
TEST_F(HelpTest, StartUpWindowFaceAndItsClickOpensTheComposerShowEditWindow) {
    strip().MostrarFormulario(0);
    AppWindow& w = window(0);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(w.root()->objectName(), "FormPresentacion");
    EXPECT_EQ(w.root()->size(), twipsRect(0, 0, 11610, 8130).size());
    auto* picture = w.control<PictureBox>("ImagenOrquesta");
    auto* go = w.control<QLabel>("LabContinuar");
    ASSERT_TRUE(picture && go);
    EXPECT_EQ(picture->geometry(), twipsRect(780, 1380, 10050, 6450));
    EXPECT_FALSE(picture->picture().isNull());
    // The label covers the picture exactly and has neither text nor background, so the picture
    // shows through while the label takes the clicks, the tool tip and the cursor.
    EXPECT_EQ(go->geometry(), picture->geometry());
    EXPECT_TRUE(go->text().isEmpty());
    EXPECT_FALSE(go->autoFillBackground());
    EXPECT_EQ(go->toolTip(), "     Enter     ");
    // BitmapCursor is the shape Qt reports for a cursor made from a picture, so this fails if a
    // standard cursor is set or none.
    EXPECT_EQ(go->cursor().shape(), Qt::BitmapCursor);
    EXPECT_GT(w.root()->children().indexOf(go), w.root()->children().indexOf(picture)); // on top of it
    EXPECT_FALSE(w.control<PictureBox>("ImagenLogoOrquesta")->picture().isNull());
    const struct {
        const char* name;
        const char* caption;
        double points;
        bool bold;
        QRgb fore;
    } labels[] = {{"Label4", "Tavorindela", 11.25, true, 0x000080},
                  {"Label6", "Version VQ-1.01/EN", 8.25, true, 0},
                  {"Label9", "English Version", 6.75, false, 0},
                  {"Label1", "- Tavorindela -", 6.75, false, 0x000080}};
    for (const auto& l : labels) {
        auto* label = w.control<QLabel>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.caption);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), l.points) << l.name;
        EXPECT_EQ(label->font().bold(), l.bold) << l.name;
        // rgb() carries the alpha in its top byte, so an opaque dark blue reads 0xFF000080. The
        // mask leaves 0x000080, which is how the table writes it.
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, l.fore) << l.name;
        // Tests the horizontal bit alone; the vertical alignment is left open.
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << l.name;
    }
    EXPECT_FALSE(strip().isLoaded()); // the strip waits for the first working window

    QTest::mouseClick(go, Qt::LeftButton); // the Composer table is empty
    EXPECT_EQ(ctx->VentanaMostrandose, 15);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(window(15).isLoaded());
    // isVisibleTo() asks whether the window would show if the client area did, so the check holds
    // even when the client area itself is not on screen.
    EXPECT_TRUE(window(15).root()->isVisibleTo(ctx->clientArea()));
    ASSERT_TRUE(strip().isLoaded());
    EXPECT_TRUE(strip().root()->isVisibleTo(ctx->clientArea()));
    EXPECT_EQ(strip().TabNivel1->Tab(), 0);
    EXPECT_EQ(strip().TabRegistros1->Tab(), 2);
    EXPECT_EQ(strip().TabReg1Mostrar->Tab(), 0);
    EXPECT_EQ(strip().SolapaRegistros1, 0);
    // The pages remembered at the start are the first of the three chapters that have more than
    // one page: 59 of 59 to 61, 63 of 63 to 65, and 66 of 66 and 67.
    EXPECT_EQ(strip().AyudaAnadir, 59);
    EXPECT_EQ(strip().AyudaMostrar, 63);
    EXPECT_EQ(strip().AyudaListar, 66);
}

// Opens each page by its number, not through tabs and buttons, and checks its face. The moves
// between pages are tested further down.
TEST_F(HelpTest, PagesTheirButtonsTextsAndPictures) {
    startUp();
    // previous and next say whether the page must have that button: the first page of a chapter
    // lacks the one, the last page the other, and a one-page chapter both.
    const struct {
        int number;
        int chapter;
        const char* form;
        const char* page;
        bool previous, next;
        const char* text;
        // Holds four numbers in twips, not pixels; they are converted when compared. The wide text
        // of page 58 and the narrow ones end at the same right edge: 5220 + 5070 and 6720 + 3570
        // both make 10290, within the window's 10320.
        QRect textPlace;
        std::vector<const char*> pictures;
    } pages[] = {
        {58,
         0,
         "FormAyudaGeneral",
         "1 - 1",
         false,
         false,
         "TxtAyudaGeneral",
         {5220, 450, 5070, 6825},
         {"ImagenOrquesta", "ImagenLogoOrquesta"}},
        {59,
         1,
         "FormAyudaAnadir1",
         "1 - 3",
         false,
         true,
         "TxtAyudaAN1",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaAN1"}},
        {60,
         1,
         "FormAyudaAnadir2",
         "2 - 3",
         true,
         true,
         "TxtAyudaAN2",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaAN2"}},
        {61,
         1,
         "FormAyudaAnadir3",
         "3 - 3",
         true,
         false,
         "TxtAyudaAN3",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaAN3"}},
        {62,
         2,
         "FormAyudaSeleccionar",
         "1 - 1",
         false,
         false,
         "TxtAyudaSE",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaSE"}},
        {63,
         3,
         "FormAyudaMostrar1",
         "1 - 3",
         false,
         true,
         "TxtAyudaME1",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaME1"}},
        {64,
         3,
         "FormAyudaMostrar2",
         "2 - 3",
         true,
         true,
         "TxtAyudaME2",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaME2"}},
        {65,
         3,
         "FormAyudaMostrar3",
         "3 - 3",
         true,
         false,
         "TxtAyudaME3",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaME3"}},
        {66,
         4,
         "FormAyudaListar",
         "1 - 2",
         false,
         true,
         "TxtAyudaLI1",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaLI1"}},
        {67,
         4,
         "FormAyudaListar2",
         "2 - 2",
         true,
         false,
         "TxtAyudaLI2",
         {6720, 450, 3570, 6825},
         {"ImagenAyudaLI2"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.number);
        // The same pair of calls opens the pages in every loop that goes by number. On the first
        // pass the window shown is 15, where startUp() leaves it.
        strip().OcultarFormulario();
        strip().MostrarFormulario(p.number);
        AppWindow& w = window(p.number);
        ASSERT_TRUE(w.isLoaded());
        EXPECT_EQ(w.root()->objectName(), p.form);
        EXPECT_EQ(w.root()->size(), twipsRect(0, 0, 10320, 8130).size());

        auto* page = w.control<QLabel>("LabPagina");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->text(), p.page);
        EXPECT_EQ(page->toolTip(), "Página");
        EXPECT_EQ(page->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_FALSE(page->autoFillBackground());

        const struct {
            const char* name;
            bool present;
            const char* caption;
            const char* toolTip;
            double left;
        } buttons[] = {{"BtnAnterior", p.previous, "<<", "Previous", 7260},
                       {"BtnSiguiente", p.next, ">>", "Next", 8865}};
        for (const auto& b : buttons) {
            auto* button = w.control<QPushButton>(b.name);
            // Fails both ways: when a wanted button is missing and when an unwanted one is there.
            // A null that gets past it is therefore a button rightly absent, and its other checks
            // are skipped.
            ASSERT_EQ(button != nullptr, b.present) << b.name;
            if (!button) continue;
            EXPECT_EQ(button->text(), b.caption);
            EXPECT_EQ(button->toolTip(), b.toolTip);
            // Both buttons share one row from 7545 twips, below the text, which ends at 450 + 6825
            // = 7275. The first spans 7260 to 8160, clear of the second at 8865.
            EXPECT_EQ(button->geometry(), twipsRect(b.left, 7545, 900, 330));
            EXPECT_TRUE(button->font().bold());
            EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 9);
        }

        auto* text = w.control<QTextEdit>(p.text);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_DOUBLE_EQ(text->font().pointSizeF(), 9);
        // family() gives the name that was asked for, not the font the machine found, so this
        // passes where Comic Sans MS is not installed.
        EXPECT_EQ(text->font().family(), "Comic Sans MS");
        EXPECT_EQ(text->palette().color(QPalette::Base), vbColor(0xC0C0C0));
        EXPECT_EQ(text->geometry(),
                  twipsRect(p.textPlace.x(), p.textPlace.y(), p.textPlace.width(), p.textPlace.height()));
        EXPECT_TRUE(text->toPlainText().startsWith("A-")) << text->toPlainText().left(40).toStdString();
        EXPECT_TRUE(text->toPlainText().contains("B-"));
        // Looks for the way Qt spells bold in the HTML it writes, so it depends on that spelling
        // as well as on the text having bold in it.
        EXPECT_TRUE(text->toHtml().contains("font-weight:700")) << "names in bold";

        for (const char* name : p.pictures) {
            auto* picture = w.control<PictureBox>(name);
            ASSERT_NE(picture, nullptr) << name;
            EXPECT_FALSE(picture->picture().isNull()) << name;
            EXPECT_TRUE(picture->Stretch);
        }
        auto* signature = w.control<QLabel>("Label1");
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(signature->text(), "- Tavorindela -");
        EXPECT_DOUBLE_EQ(signature->font().pointSizeF(), 6.75);
        EXPECT_EQ(signature->palette().color(QPalette::WindowText), vbColor(0x800000));
    }
}

// Where each help chapter's tab leads, and which page numbers the strip remembers.
struct Remembered {
    // One number for each chapter with several pages: anadir for chapter 1, mostrar for 3, listar
    // for 4. The walks fill them by position, so their order matters.
    int anadir, mostrar, listar;
};

// The walks share one strip and depend on their order, since each starts at the page an earlier
// one left. The second walk ends on 65, so the third must open there and step back to 64. Moving,
// adding or dropping a walk changes the expected values of those after it.
TEST_F(HelpTest, NextAndPreviousWalkTheChaptersAndTheStripRemembersThePageReadLast) {
    startUp();
    const struct {
        int chapter;
        const char* steps; // '>' Next, '<' Previous
        // The page on arrival, then the page after each step, so it needs one entry more than
        // steps has characters: ">><" goes with 59, 60, 61, 60. A shorter list would be read past
        // its end.
        std::vector<int> shown;
        Remembered after;
    } walks[] = {
        {1, ">><", {59, 60, 61, 60}, {60, 63, 66}}, {3, ">>", {63, 64, 65}, {60, 65, 66}},
        {3, "<", {65, 64}, {60, 64, 66}},           {4, ">", {66, 67}, {60, 64, 67}},
        {1, "<", {60, 59}, {59, 64, 67}},           {4, "<", {67, 66}, {59, 64, 66}},
    };
    bool first = true;
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.steps);
        // startUp() leaves window 15 shown, so the first walk has no help page to leave. The later
        // ones go out to a working window and back, which puts the remembered page to the test.
        if (first) {
            chooseHelp(walk.chapter);
            first = false;
        } else {
            leaveAndComeBack(walk.chapter);
        }
        EXPECT_EQ(shownPage(), walk.shown[0]);
        for (size_t i = 0; walk.steps[i]; ++i) {
            click(walk.steps[i] == '>' ? "BtnSiguiente" : "BtnAnterior");
            EXPECT_EQ(shownPage(), walk.shown[i + 1]);
        }
        // All three are compared after every walk, so a step in one chapter that disturbs
        // another's page is caught. After the walk from 66 to 67, for example, 60 and 64 must
        // still stand.
        EXPECT_EQ(strip().AyudaAnadir, walk.after.anadir);
        EXPECT_EQ(strip().AyudaMostrar, walk.after.mostrar);
        EXPECT_EQ(strip().AyudaListar, walk.after.listar);
    }
    // The one-page chapters always open their page and remember nothing.
    for (int chapter : {0, 2}) {
        leaveAndComeBack(chapter);
        EXPECT_EQ(shownPage(), chapter == 0 ? 58 : 62);
    }
    // These are the values the last walk left, unchanged by the visits to pages 58 and 62.
    EXPECT_EQ(strip().AyudaAnadir, 59);
    EXPECT_EQ(strip().AyudaMostrar, 64);
    EXPECT_EQ(strip().AyudaListar, 66);
}

// Leaves page 60 in two ways, through a working window with the chapter tab untouched and through
// another chapter's tab, and expects it back both times.
TEST_F(HelpTest, PageReadLastIsReopenedAfterAWorkingWindow) {
    startUp();
    chooseHelp(1);
    click("BtnSiguiente");
    ASSERT_EQ(shownPage(), 60);
    strip().TabNivel1->setTab(0); // Records I: the Composer Show - Edit window
    EXPECT_EQ(ctx->VentanaMostrandose, 15);
    strip().TabNivel1->setTab(3); // Help, still on its Add (New) tab
    EXPECT_EQ(shownPage(), 60);
    strip().TabAyuda->setTab(0);
    EXPECT_EQ(shownPage(), 58);
    strip().TabAyuda->setTab(1);
    EXPECT_EQ(shownPage(), 60);
}

TEST_F(HelpTest, CalloutCaptionsOfEveryPage) {
    startUp();
    // Captions are compared character for character, including the double spaces in "Add  (New)",
    // the small n in page 59's "Add  (new)" and the space that ends "Vertical Scroll Bar ". Page
    // 58 has no callouts, so its list is empty.
    const std::map<int, QStringList> callouts = {
        {58, {}},
        {59,
         {"Standard Database", "Add  (new)", "Fields", "Image", "Change Image (Double Click)", "Remove Image",
          "New Records", "Total Records", "Save", "Undo"}},
        {60,
         {"Database \"Orchestra-Ensemble-Choir\"", "1 Field only", "Database \"Work\"", "Add  (New)",
          "Edition Box", "Add - Modify", "Movements and Duration", "No. of Movements", "Total Duration",
          "Extend - Reduce (Click)"}},
        {61,
         {"Database \"Recording\"", "Relational Database", "39 Fields per Record", "Add  (New)", "Composer",
          "Work", "Orchestra", "Conductor", "Performer", "Format", "Notes", "No. of Performers",
          "Import Work (Click)", "Show Work (Double Click)", "Remove Work"}},
        {62,
         {"Standard Database", "Select", "New", "All", "Field", "Criteria", "Filter Value", "Add", "AND - OR",
          "Filters", "Filters Window", "No. of Filters", "Total Records", "Current Selection", "Accept"}},
        {63,
         {"Standard Database", "Show -  Edit", "Fields", "Image", "Previous - Next", "No. of Order",
          "Current Selection", "Reduce - Extend (Click)"}},
        {64,
         {"Standard Database", "Show -  Edit", "Fields", "Image", "Change Image (Double Click)",
          "Remove Image", "Previous - Next", "No. of Order", "Current Selection", "Removed Records", "Modify",
          "Remove", "Accept", "Cancel", "Back", "Reduce - Extend (Click)"}},
        {65,
         {"Database \"Performer\"", "Show -  Edit", "Fields", "Image", "Box of Groups", "Add", "Remove",
          "No. of Performers", "Back"}},
        {66,
         {"Standard Database", "Window", "Text Fields", "Image Field", "Choose Fields (Click)", "List",
          "Process", "Expand Rows", "Zoom No.", "Zoom 5", "Vertical Scroll Bar ", "List Counters",
          "No. of Order", "Current Selection", "Print"}},
        {67,
         {"Standard Database", "Database", "Selection", "Filters", "Order", "Fields to Print",
          "Standard Page", "Page No.", "Record", "No. of Order", "Image", "Text"}},
    };
    for (const auto& [number, expected] : callouts) {
        SCOPED_TRACE(number);
        strip().OcultarFormulario();
        strip().MostrarFormulario(number);
        AppWindow& w = window(number);
        QStringList captions;
        std::vector<QRect> places;
        // The labels are numbered from 1 without gaps, and the first number not found ends the
        // loop. A gap would leave the labels after it unread, and the comparison with the expected
        // list would then fail.
        for (int i = 1;; ++i) {
            auto* label = w.control<QLabel>(QStringLiteral("LabLlamada%1").arg(i));
            if (!label) break;
            captions << label->text();
            places.push_back(label->geometry());
            EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
            EXPECT_TRUE(label->autoFillBackground());
            const QColor fore = label->palette().color(QPalette::WindowText);
            // White or black is accepted for any label; which one suits its background is not
            // checked.
            EXPECT_TRUE(fore == QColor(Qt::white) || fore == QColor(Qt::black));
        }
        // The order of the labels follows the pictures; compare as sets of captions with their counts.
        QStringList sortedCaptions = captions, sortedExpected = expected;
        // Copies are sorted, so that captions[i] still belongs to places[i] and the messages below
        // name the right label.
        sortedCaptions.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedCaptions, sortedExpected);
        // Each label stands whole, left of the text, clear of the others and of the buttons.
        const QRect text = w.root()->findChild<QTextEdit*>()->geometry();
        // geometry() is relative to a widget's parent, so these comparisons need the labels and
        // the text to be placed in the same parent.
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_TRUE(w.root()->rect().contains(places[i])) << captions[i].toStdString();
            EXPECT_FALSE(places[i].intersects(text)) << captions[i].toStdString();
            // bottom() is the last row of pixels inside the label, so it must lie strictly above
            // the row where the buttons start. Pages without buttons are held to the same line.
            EXPECT_LT(places[i].bottom(), twipsToPixels(7545)) << captions[i].toStdString();
            // Starting at i + 1 compares each pair once and no label with itself: ten labels make
            // 45 pairs. Labels that touch without sharing a pixel pass.
            for (size_t j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(places[i].intersects(places[j]))
                    << captions[i].toStdString() << " / " << captions[j].toStdString();
        }
    }
}

// Looks for phrases anywhere in each text, without regard to case, so the wording around them may
// change freely. Quotation marks inside a phrase are part of it: "\"Order\"" on page 63 needs
// them, while "order" on page 67 does not.
TEST_F(HelpTest, TextsCoverTheirTopics) {
    startUp();
    const struct {
        int page;
        std::vector<const char*> phrases;
    } pages[] = {
        {58,
         {"14 databases", "143 fields", "\"Records I\"", "\"Records II\"", "\"Recording\"", "\"Report\"",
          ".bmp", ".gif", ".jpg", "200 pixels", "subfolder", "tool tip", "Ctrl+V", "25,000", "DataVQ.mdb",
          "backup", "empty"}},
        {59,
         {"double-click", "\"Save\"", "\"Record SAVED correctly.\"", "\"Identifier\"", "\"Undo\"",
          "\"Remove\"", "200 pixels", "Ctrl+V", "\"New\"", "\"Total\"", "tool tip"}},
        {60,
         {"\"Orchestra\"", "\"Ensemble\"", "\"Choir\"", "5 fields", "\"Add\"", "\"Modify\"", "150",
          "\"Total\""}},
        {61,
         {"\"Show - Edit\"", "group", "\"Notes\"", "\"Save\"", "Double-click", "\"Format\"", "automatically",
          "information"}},
        {62,
         {"\"New\"", "\"Same as\"", "\"Contains\"", "\"Does not contain\"", "\"Smaller than\"",
          "\"Bigger than\"", "\"AND\"", "\"OR\"", "20 filters", "\"Ascending\"", "\"Descending\"",
          "\"Historical\"", "\"Accept\"", "\"All\"", "as numbers", "seconds"}},
        {63, {"\"Previous - Next\"", "\"Order\"", "\"Reduce\"", "\"Extend\""}},
        {64,
         {"\"Modify\"", "locked", "\"Remove\"", "\"Accept\"", "\"Cancel\"", "\"Back\"", "Ctrl+V", "removed"}},
        {65,
         {"\"Add\"", "\"Remove\"", "10 orchestras", "10 conductors", "100 performers", "\"Back\"",
          "double-click"}},
        {66,
         {"\"List\"", "\"Expand Rows\"", "\"Zoom 5\"", "page at a time", "\"Process\"", "23 lines",
          "zoom 20"}},
        {67, {"\"Print\"", "page number", "order", "picture", "printer"}},
    };
    for (const auto& p : pages) {
        strip().OcultarFormulario();
        strip().MostrarFormulario(p.page);
        // Finds the text by its type, so the table needs no control names. A page without a
        // QTextEdit would crash here instead of failing.
        const QString text = window(p.page).root()->findChild<QTextEdit*>()->toPlainText();
        for (const char* phrase : p.phrases)
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase), Qt::CaseInsensitive))
                << p.page << ": " << phrase;
    }
}

// Works on the page definitions alone and opens no window, so it needs no startUp().
TEST_F(HelpTest, CalloutsOnTheStripPointAtTabsThePicturesShow) {
    for (int number = 58; number <= 67; ++number) {
        for (const HelpPicture& picture : helpPage(number)->pictures) {
            QString map = picture.resource;
            // Each picture's map has the picture's own resource name, with .map in place of .png.
            // It is read even when none of the picture's callouts needs it.
            map.replace(".png", ".map");
            const PictureMap parts = readPictureMap(map);
            for (const CalloutDef& c : picture.callouts) {
                // Only a target with a colon is looked up among the map's parts; one without is
                // passed over. A new target of that form must be in the map of the picture it is
                // drawn on.
                if (c.target.contains(':')) {
                    EXPECT_TRUE(parts.parts.contains(c.target)) << number << " " << c.target.toStdString();
                }
            }
        }
    }
}

// The About window is reached by the strip's last tab used here (4), not by number, so this also
// checks that the tab leads to window 68.
TEST_F(HelpTest, AboutWindow) {
    startUp();
    strip().TabNivel1->setTab(4);
    ASSERT_EQ(ctx->VentanaMostrandose, 68);
    AppWindow& w = window(68);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(w.root()->objectName(), "FormAcercaDe");
    auto* frame = w.control("Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), twipsRect(4170, 450, 3270, 7200));
    EXPECT_EQ(frame->palette().color(QPalette::Window), vbColor(0xC0C0C0));
    auto* logo = w.control<PictureBox>("ImagenLogoAcercade");
    ASSERT_NE(logo, nullptr);
    // The logo lies inside the frame, so its position would count from the frame's corner. Only
    // its size is compared, and its 3000 twips of width fit the frame's 3270.
    EXPECT_EQ(logo->parentWidget(), frame);
    EXPECT_EQ(logo->size(), twipsRect(0, 0, 3000, 2775).size());
    EXPECT_TRUE(logo->Stretch);
    EXPECT_FALSE(logo->picture().isNull());
    EXPECT_EQ(logo->property("Index").toInt(), 1);
    const struct {
        const char* name;
        const char* caption;
        double points;
        bool bold;
    } labels[] = {{"Label5", "Tavorindela", 11.25, true},
                  {"Label11", "Version VQ-1.01/EN", 8.25, true},
                  {"Label10", "English Version", 6.75, false},
                  {"Label1", "- Tavorindela -", 6.75, false}};
    for (const auto& l : labels) {
        auto* label = w.control<QLabel>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.caption);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), l.points);
        EXPECT_EQ(label->font().bold(), l.bold);
    }
    EXPECT_EQ(w.control<QLabel>("Label5")->palette().color(QPalette::WindowText), vbColor(0x800000));
    // The window has no button of its own, so the way out is by the strip's tabs.
    EXPECT_TRUE(w.root()->findChildren<QPushButton*>().isEmpty());
}

} // namespace
