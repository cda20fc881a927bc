// The program on an X server of the test's own, driven by real X input while a picture decodes (each decode
// held until the test ends it): what the user does meanwhile is done once the decode ends as an idle program
// would have done it: one event at a time with what the program does between them, each click on the window
// and at the point it was aimed at, nothing of it twice, nothing after input that opened a modal box.
#include "support/other_program.h"
#include "support/x_desktop.h"

#include <QColor>
#include <QImage>
#include <QThread>
#include <memory>

namespace {

// When the user's input comes during the decode: as it begins, in its middle, or just before its end.
struct Timing {
    const char* name;
    int before, after; // milliseconds of the decode before the input and after it
};
const Timing Timings[] = {
    {"as the decode begins", 0, 600}, {"in its middle", 600, 600}, {"at its end", 600, 0}};

class InputDuringWorkOnX : public ::testing::Test {
  public:
    void SetUp() override {
        x = std::make_unique<XServer>();
        if (!x->running()) GTEST_SKIP() << "No X server: " << x->why();
        program = std::make_unique<ProgramOnX>(*x);
    }

    // Composers, each with a picture of its own and the notes given.
    void addComposers(int count, const QString& notes = {}) {
        OtherProgram db(program->catalogue());
        for (int i = 1; i <= count; ++i) {
            const QString picture = program->path(QStringLiteral("picture%1.png").arg(i));
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
            ASSERT_TRUE(image.save(picture));
            ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO Compositor (Apellidos, Notas, Imagen) VALUES "
                                             "('Surname%1', '%2', '%3')")
                                  .arg(i)
                                  .arg(notes, picture)
                                  .toUtf8()),
                      0);
        }
    }
    // The program started and past its start window, on the composers' Show - Edit window, idle.
    void open() {
        program->start();
        ASSERT_TRUE(
            program->waitFor([](const QJsonObject& s) { return ProgramOnX::shows(s, "FormPresentacion"); },
                             "the start window"));
        x->click(program->at("LabContinuar"));
        ASSERT_TRUE(program->waitFor([](const QJsonObject& s) { return ProgramOnX::shows(s, ShowComposers); },
                                     "the composers' Show - Edit window"));
        ASSERT_TRUE(program->waitIdle());
    }
    // The point of the Show - Edit window's Next arrow.
    QPoint next() const {
        const QRect bar = ProgramOnX::rect(ProgramOnX::control(program->state(), "HScroll"));
        return {bar.right() - bar.height() / 2, bar.center().y()};
    }
    QStringList rows(const char* sql) const {
        OtherProgram db(program->catalogue());
        QStringList out;
        sqlite3_busy_timeout(db.db, 10000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db.db, sql, -1, &statement, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "the catalogue could not be read: " << sqlite3_errmsg(db.db);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (rc != SQLITE_DONE) ADD_FAILURE() << "the catalogue could not be read: " << sqlite3_errmsg(db.db);
        sqlite3_finalize(statement);
        return out;
    }
    int shownPosition() const { return ProgramOnX::control(program->state(), "HScroll")["value"].toInt(); }
    QString text(const QString& name) const {
        return ProgramOnX::control(program->state(), name)["text"].toString();
    }
    // Next clicked onto a record whose picture decodes, input given during the decode at the timing given,
    // then the decode ended and everything done.
    void duringTheNextDecode(const Timing& t, const std::function<void()>& input) {
        const int decode = program->decodesBegun() + 1;
        x->click(next());
        duringTheDecode(decode, t, input);
    }
    // The program started afresh on a catalogue of one composer, on the composers' Add window, idle.
    void openAdd() {
        program = std::make_unique<ProgramOnX>(*x);
        addComposers(1);
        open();
        x->click(program->at("TabRegistros1", "Add  (New)"));
        ASSERT_TRUE(program->waitIdle());
        ASSERT_TRUE(ProgramOnX::shows(program->state(), "FormReg1AnaCompositor"));
    }
    // The first composer's picture chosen on the Add window through the file dialog its picture's double
    // click opens: the number of its decode, begun.
    int choosePicture() {
        const int decode = program->decodesBegun() + 1;
        const QPoint picture = program->at("Imagen");
        x->click(picture);
        x->click(picture);
        EXPECT_TRUE(
            program->waitFor([](const QJsonObject& s) { return s["focus"].toString() == "fileNameEdit"; },
                             "the file dialog, its file's name to be typed"));
        x->type("picture1.png");
        x->tap(XK_Return);
        EXPECT_TRUE(program->decoding(decode));
        return decode;
    }
    // Input given during the decode begun at the timing given, then the decode ended and everything done.
    void duringTheDecode(int decode, const Timing& t, const std::function<void()>& input) {
        ASSERT_TRUE(program->decoding(decode));
        QThread::msleep(t.before);
        input();
        QThread::msleep(t.after);
        program->endDecode(decode);
        ASSERT_TRUE(program->waitIdle());
    }

    static constexpr const char* ShowComposers = "FormReg1MosCompositor";
    std::unique_ptr<XServer> x;
    std::unique_ptr<ProgramOnX> program;
};

// A click on the navigation strip during the decode, on a family's tab or on a kind's: the window it asks
// for is shown once the decode ends, and the user's next typing goes to it.
TEST_F(InputDuringWorkOnX, AClickOnTheStripIsDoneOnceTheDecodeEnds) {
    addComposers(12);
    open();
    const struct Target {
        const char* strip;
        const char* tab;
        const char* form;
    } targets[] = {{"TabRegistros1", "Add  (New)", "FormReg1AnaCompositor"},
                   {"TabReg1Mostrar", "Work", "FormReg1MosObra"}};
    for (const Timing& t : Timings) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(target.tab) + ", " + t.name);
            duringTheNextDecode(t, [&] { x->click(program->at(target.strip, target.tab)); });
            const QJsonObject s = program->state();
            EXPECT_TRUE(ProgramOnX::shows(s, target.form));
            EXPECT_FALSE(ProgramOnX::shows(s, ShowComposers));
            // Back on the composers' Show - Edit window.
            x->click(program->at("TabRegistros1", "Show - Edit"));
            ASSERT_TRUE(program->waitIdle());
            x->click(program->at("TabReg1Mostrar", "Composer"));
            ASSERT_TRUE(program->waitIdle());
            ASSERT_TRUE(ProgramOnX::shows(program->state(), ShowComposers));
        }
    }
}

// A box clicked during the decode and typed into: the click gives it the focus and the program selects its
// text on entry before the keys typed during the decode come, as an idle program does, so that the keys
// typed after the decode follow them.
TEST_F(InputDuringWorkOnX, KeysTypedIntoABoxClickedDuringTheDecodeFollowItsSelection) {
    for (const Timing& t : Timings) {
        SCOPED_TRACE(t.name);
        openAdd();
        duringTheDecode(choosePicture(), t, [&] {
            x->click(program->at("TxtApellidos"));
            x->type("Beet");
        });
        x->type("hoven");
        ASSERT_TRUE(program->waitIdle());
        EXPECT_EQ(text("TxtApellidos"), "Beethoven");
    }
}

// One click in a word of the notes during the decode places the text cursor there, as an idle program does:
// it is no double click with itself, the word is not selected, and a key typed after goes in at that point.
TEST_F(InputDuringWorkOnX, OneClickDuringTheDecodeIsNoDoubleClick) {
    for (const Timing& t : Timings) {
        SCOPED_TRACE(t.name);
        openAdd();
        x->click(program->at("TxtNotas"));
        x->type("Alpha Beta Gamma");
        ASSERT_TRUE(program->waitIdle());
        // Between the "e" and the "t" of "Beta".
        const QJsonArray at = ProgramOnX::control(program->state(), "TxtNotas")["characters"].toArray();
        ASSERT_GT(at.size(), 8);
        duringTheDecode(choosePicture(), t, [&] { x->click({at[8][0].toInt(), at[8][1].toInt()}); });
        EXPECT_EQ(ProgramOnX::control(program->state(), "TxtNotas")["selected"].toString(), "");
        x->type("X");
        ASSERT_TRUE(program->waitIdle());
        EXPECT_EQ(text("TxtNotas"), "Alpha BeXta Gamma");
    }
}

// Save clicked during the decode, then clicked again or its key pressed: the record is saved once, with its
// picture, and the one box that says so is all that is shown, as on an idle program, where that box takes
// (or keeps from the window under it) what comes after the click that opened it.
TEST_F(InputDuringWorkOnX, WhatComesAfterAClickThatOpensABoxIsDropped) {
    const struct Case {
        const char* name;
        std::function<void(InputDuringWorkOnX&)> input;
    } cases[] = {
        {"three clicks",
         [](InputDuringWorkOnX& t) {
             for (int i = 0; i < 3; ++i) {
                 t.x->click(t.program->at("BtnGuardar"));
                 QThread::msleep(300);
             }
         }},
        {"a click and its key",
         [](InputDuringWorkOnX& t) {
             t.x->click(t.program->at("BtnGuardar"));
             t.x->tap(XK_space);
         }},
    };
    for (const Timing& t : Timings) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + t.name);
            openAdd();
            x->click(program->at("TxtApellidos"));
            x->type("Brahms");
            ASSERT_TRUE(program->waitIdle());
            const int decode = choosePicture();
            duringTheDecode(decode, t, [&] { k.input(*this); });
            const QJsonObject box = program->state()["modal"].toObject();
            EXPECT_TRUE(box["text"].toString().contains("SAVED")) << box["text"].toString().toStdString();
            x->tap(XK_Return);
            ASSERT_TRUE(program->waitIdle());
            EXPECT_FALSE(program->state().contains("modal"))
                << program->state()["modal"].toObject()["text"].toString().toStdString();
            EXPECT_EQ(rows("SELECT Apellidos || ' ' || Imagen FROM Compositor WHERE Apellidos <> 'Surname1'"),
                      QStringList{"Brahms " + program->path("picture1.png")});
        }
    }
}

// A context menu asked for with a right click on a box during the decode, the main window moved meanwhile as a
// user drags it: the menu opens at the point of the box clicked, where the window has taken it.
TEST_F(InputDuringWorkOnX, AClickIsDoneAtThePointOfTheWindowItWasAimedAt) {
    addComposers(5);
    open();
    QString main;
    for (const QJsonValue& w : program->state()["windows"].toArray())
        if (!w["modal"].toBool()) main = w["id"].toString();
    const QPoint moved(60, 40);
    const auto at = [&](QPoint place) {
        return [&, place](const QJsonObject& s) {
            for (const QJsonValue& w : s["windows"].toArray())
                if (w["id"].toString() == main) return QPoint(w["x"].toInt(), w["y"].toInt()) == place;
            return false;
        };
    };
    for (const Timing& t : Timings) {
        SCOPED_TRACE(t.name);
        const QPoint box = program->at("TxtApellidos");
        duringTheNextDecode(t, [&] {
            x->click(box, 3);
            x->moveWindow(main, moved);
            ASSERT_TRUE(program->waitFor(at(moved), "the window to move"));
        });
        ASSERT_TRUE(
            program->waitFor([](const QJsonObject& s) { return s.contains("popup"); }, "the context menu"));
        EXPECT_EQ(ProgramOnX::rect(program->state()["popup"].toObject()).topLeft(), box + moved);
        x->tap(XK_Escape);
        x->moveWindow(main, {0, 0});
        ASSERT_TRUE(program->waitFor(at({0, 0}), "the window to move back"));
        ASSERT_TRUE(program->waitIdle());
    }
}

// A key held on the Show - Edit window's bar over records whose pictures each take a while to decode: it steps
// on at the pace of the decodes while held, and stops within one step of its release.
TEST_F(InputDuringWorkOnX, AKeyHeldStepsAtThePaceOfTheDecodesAndStopsWithinAStepOfItsRelease) {
    addComposers(12);
    open();
    ASSERT_EQ(ProgramOnX::control(program->state(), "HScroll")["value"].toInt(), 1);
    x->click(next());
    ASSERT_TRUE(program->waitIdle());
    program->decodesLast(400);
    const int from = shownPosition();
    x->key(XK_Right, true);
    // Three records on while held.
    const bool wentOn = program->waitFor(
        [&](const QJsonObject& s) { return ProgramOnX::control(s, "HScroll")["value"].toInt() >= from + 3; },
        "the key held to step on");
    x->key(XK_Right, false);
    const int atRelease = program->decodesBegun();
    ASSERT_TRUE(wentOn);
    ASSERT_TRUE(program->waitIdle());
    // Each record shown decoded its picture, the nth record the nth: one step more at most after the release.
    EXPECT_LE(program->decodesBegun(), atRelease + 1);
    EXPECT_EQ(shownPosition(), program->decodesBegun());
    EXPECT_EQ(text("TxtApellidos"), QStringLiteral("Surname%1").arg(shownPosition()));
}

} // namespace
