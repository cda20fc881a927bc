// While the pictures of the linked records a step shows decode (each decode held until the test has looked),
// the Recording windows show the rest of their state as it stands once the step is done, as an idle program
// shows it: the panels' texts and grids, the notes, the order box and the scroll bar, the counters, which
// buttons and boxes take input, whether the tabs are locked, and where the focus is. Only the pictures are
// still to come.
#include "show_recording_fixture.h"

#include "support/kept_input.h"
#include "support/picture_reads.h"
#include "support/seen_during_decodes.h"
#include "support/window_view.h"

#include <functional>
#include <sqlite3.h>

namespace {

const QString GrabacionRow = QStringLiteral("SELECT * FROM \"Grabacion\" WHERE rowid=?");
const QString DirectorRow = QStringLiteral("SELECT * FROM \"Director\" WHERE rowid=?");

class RecordingStateDuringDecodeTest : public ShowRecordingTest {
  protected:
    // Composers 2 and 3 (Handel, Purcell) and both Formats with a picture each; an Instrument with a picture.
    void SetUp() override {
        ShowRecordingTest::SetUp();
        for (const auto& [table, id] : {std::pair("Compositor", 2), std::pair("Compositor", 3),
                                        std::pair("Soporte", 1), std::pair("Soporte", 2)})
            sql(QStringLiteral("UPDATE %1 SET Imagen = '%2' WHERE Id = %3")
                    .arg(table, pictureFile(QStringLiteral("%1%2.png").arg(table).arg(id), 400, 300))
                    .arg(id));
        sql(QStringLiteral("INSERT INTO Instrumento (Instrumento, Imagen) VALUES ('Lute', '%1')")
                .arg(pictureFile("Instrumento1.png", 400, 300)));
    }
    // The program started again on the catalogue as it is, its main window active.
    void restartActive() {
        restart();
        QWidget* area = ctx->clientArea();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    }
    void failOn(const QString& statement) {
        ctx->db.faultHook = [=](const QString& s) { return s == statement ? SQLITE_IOERR_READ : 0; };
    }
    QStringList view() { return windowView(ctx->registry().window(shown()).root(), tabsLocked()); }
    // The strip and the window it shows.
    QStringList stripAndWindow() { return windowView(strip().root(), tabsLocked()) + view(); }
    // A tab of a strip clicked.
    void clickTab(const char* name, int tab) {
        auto* s = strip().root()->findChild<TabStrip*>(name);
        ASSERT_TRUE(s) << name;
        QTest::mouseClick(s->bar(), Qt::LeftButton, {}, s->bar()->tabRect(tab).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Each step that shows a Recording, reads the one shown again or shows a linked record in a panel: while each
// of its pictures decodes, the window shows what it shows once the step is done.
TEST_F(RecordingStateDuringDecodeTest, WhileThePicturesDecodeTheWindowShowsTheStateTheStepLeaves) {
    struct Case {
        const char* name;
        std::function<void()> before, step;
        size_t decodes;
    };
    const auto from = [this](int position, const char* focus = "HScroll") {
        return [=, this] {
            openShow(position);
            c(focus)->setFocus(Qt::OtherFocusReason);
        };
    };
    const auto key = [this](Qt::Key k) { return [k, this] { QTest::keyClick(c("HScroll"), k); }; };
    const auto press = [this](const char* button) { return [=, this] { click(button); }; };
    const auto then = [](std::function<void()> first, std::function<void()> next) {
        return [=] {
            first();
            next();
        };
    };
    // The window opened on a Recording whose read fails: it shows none until a step reads it again.
    const auto unread = [this] {
        failOn(GrabacionRow);
        openShow(1);
        ctx->db.faultHook = nullptr;
        EXPECT_EQ(takeMessages().size(), 1u);
    };
    const auto modified = [this] {
        click("BtnModificar");
        QTest::keyClicks(c("TxtNotas"), " again");
    };
    const Case cases[] = {
        {"Next", from(1), key(Qt::Key_Right), 1},
        {"Next onto a Recording of two pictures", from(2), key(Qt::Key_Right), 2},
        {"Previous", from(3), key(Qt::Key_Left), 1},
        {"an order typed", from(1, "TxtOrden"),
         [this] {
             c<QLineEdit>("TxtOrden")->clear();
             QTest::keyClicks(c("TxtOrden"), "3");
         },
         2},
        {"Remove, Cancel", then(from(1), press("BtnEliminar")), press("BtnDeshacer"), 2},
        {"Modify, Accept", then(from(3), modified), press("BtnGuardar"), 2},
        {"Modify, Cancel", then(from(3), modified), press("BtnDeshacer"), 2},
        {"the window's load", [] {}, [this] { openShow(3); }, 2},
        {"Modify of a Recording the window could not read", unread, press("BtnModificar"), 2},
        {"Remove of a Recording the window could not read", unread, press("BtnEliminar"), 2},
        {"the Add window's load",
         [this] {
             m().EnlacesAnadir.IdCompositor = RecordLink::to(3);
             m().EnlacesAnadir.IdSoporte = RecordLink::to(2);
             state(Kinds::Grabacion).MemoAnaGraNotas = "Take 2";
         },
         [this] { openAdd(); }, 2},
        {"a Composer taken into the Add window",
         [this] {
             showRecord(0, 3);
             openAdd();
         },
         press("LabCompositor"), 1},
        // Last: it removes Recording 1.
        {"Remove, Accept", then(from(1), press("BtnEliminar")), press("BtnGuardar"), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restartActive();
        k.before();
        ASSERT_FALSE(HasFatalFailure());
        SeenDuringDecodes<QStringList> during([&] { return view(); });
        k.step();
        doKeptInput();
        EXPECT_FALSE(during.waitedOut());
        EXPECT_EQ(during.seen.size(), k.decodes);
        const QStringList expected = view();
        for (const QStringList& seen : during.seen)
            EXPECT_EQ(viewDifferences(expected, seen), QStringList());
        takeMessages();
    }
}

// A window opened from the navigation strip, by the tab of a level, a family or a kind, or on a trip between
// windows through the navigator: while its pictures decode, the strip takes clicks and stands as the step
// leaves it (its tabs, locked or not), and the window shows the rest of its state.
TEST_F(RecordingStateDuringDecodeTest, WhileTheWindowTheStripOpensDecodesTheStripStandsAsTheStepLeavesIt) {
    struct Case {
        const char* name;
        std::function<void()> before, step;
        size_t decodes;
    };
    const auto tab = [this](const char* strip, int t) { return [=, this] { clickTab(strip, t); }; };
    const auto then = [](std::function<void()> first, std::function<void()> next) {
        return [=] {
            first();
            next();
        };
    };
    const auto at = [this](int dataIndex, int position) {
        return [=, this] { state(dataIndex).Posicion = position; };
    };
    // The Show - Edit Recording window on Recording 1 (Handel, DG), modified: its pictures lead to their
    // kinds.
    const auto modifying = [this] {
        openShow(1);
        click("BtnModificar");
    };
    const auto tripFrom = [this](const char* picture) { return [=, this] { doubleClick(picture); }; };
    const Case cases[] = {
        {"a kind's tab", [] {}, tab("TabReg1Mostrar", 5), 1},
        {"a family's tab", then(tab("TabRegistros1", 0), at(Kinds::Compositor, 2)), tab("TabRegistros1", 2),
         1},
        {"a family's tab of Records II", then(tab("TabNivel1", 1), tab("TabRegistros2", 0)),
         tab("TabRegistros2", 2), 1},
        {"a level's tab", then(tab("TabNivel1", 1), at(Kinds::Compositor, 2)), tab("TabNivel1", 0), 1},
        // (The Composer's window shows the picture the Recording's showed just before: none is decoded on the
        // way there.)
        {"back to the Show - Edit Recording window", then(modifying, tripFrom("ImagenCompositor")),
         [this] { backFromKind(); }, 1},
        {"a trip from the Add Recording window",
         then([this] { m().EnlacesAnadir.IdCompositor = RecordLink::to(3); },
              then(at(Kinds::Compositor, 3), [this] { openAdd(); })),
         tripFrom("ImagenCompositor"), 1},
        {"back to the Add Recording window",
         then([this] { m().EnlacesAnadir.IdCompositor = RecordLink::to(3); },
              then([this] { openAdd(); }, tripFrom("ImagenCompositor"))),
         [this] { backFromKind(); }, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restartActive();
        k.before();
        ASSERT_FALSE(HasFatalFailure());
        SeenDuringDecodes<QStringList> during([&] { return stripAndWindow(); });
        k.step();
        doKeptInput();
        EXPECT_FALSE(during.waitedOut());
        EXPECT_EQ(during.seen.size(), k.decodes);
        const QStringList expected = stripAndWindow();
        for (const QStringList& seen : during.seen)
            EXPECT_EQ(viewDifferences(expected, seen), QStringList());
        takeMessages();
    }
}

// A load that cannot read a member of a group, on a window that read no Recording before, shows none: the
// picture of the Composer it had read before the failure is not read after it.
TEST_F(RecordingStateDuringDecodeTest, ALoadThatEndsShowingNoneReadsNoPictureItPutOff) {
    restartActive();
    PictureReads reads;
    failOn(DirectorRow);
    openShow(1);
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(takeMessages().size(), 1u);
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_FALSE(reads.read(QDir(catalogue.folder()).filePath("Compositor2.png")));
}

} // namespace
