// The program on an X server of the test's own, driven by real X input while a picture decodes (each decode
// held until the test ends it): what the user does meanwhile is done once the decode ends as an idle program
// would have done it: one event at a time with what the program does between them, each click on the window
// and at the point it was aimed at, nothing of it twice, nothing after input that opened a modal box.
#include "support/other_program.h"
#include "support/pdf_reading.h"
#include "support/x_desktop.h"

#include <QColor>
#include <QImage>
#include <QThread>
#include <memory>

namespace {

// When the user's input comes during the work: as it begins, in its middle, or just before its end; of a work
// that decodes one picture after another (a printout), during the first decode, a middle one or the last.
struct Timing {
    const char* name;
    int before, after; // milliseconds of the decode before the input and after it
    int part;          // of the work's decodes: 0 the first, 1 the middle one, 2 the last
};
const Timing Timings[] = {
    {"as the work begins", 0, 600, 0}, {"in its middle", 600, 600, 1}, {"at its end", 600, 0, 2}};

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
        const QJsonObject before = program->state();
        x->click(program->at("TabRegistros1", "Add  (New)"));
        ASSERT_TRUE(program->waitIdle());
        ASSERT_TRUE(ProgramOnX::shows(program->state(), "FormReg1AnaCompositor"))
            << "before the click: " << QJsonDocument(before).toJson(QJsonDocument::Compact).toStdString()
            << "\nafter it: " << QJsonDocument(program->state()).toJson(QJsonDocument::Compact).toStdString();
    }
    // A surname typed into its box on the Add window, the keys coming once the click has given the box the
    // focus and the box has selected its text on entry, as a user's do.
    void typeSurname() {
        x->click(program->at("TxtApellidos"));
        ASSERT_TRUE(program->waitIdle());
        x->type("Brahms");
        ASSERT_TRUE(program->waitIdle());
        ASSERT_EQ(text("TxtApellidos"), "Brahms");
    }
    // The first composer's picture chosen on the Add window through the file dialog its picture's double
    // click opens: the number of its decode, begun.
    int choosePicture() {
        const int decode = program->decodesBegun() + 1;
        picture = program->at("Imagen");
        x->click(picture);
        x->click(picture);
        EXPECT_TRUE(program->waitFor(fileDialog, "the file dialog, its file's name to be typed"));
        x->type("picture1.png");
        x->tap(XK_Return);
        EXPECT_TRUE(program->decoding(decode));
        // The dialog's history is kept in the program's own home, not the user's.
        EXPECT_TRUE(QFile::exists(program->home() + "/.config/QtProject.conf"));
        return decode;
    }
    // Input given during the decode begun at the timing given, then the decode ended and everything done.
    void duringTheDecode(int decode, const Timing& t, const std::function<void()>& input) {
        duringTheWork(decode, 1, t, input);
    }
    // Input given during a work of decodes one after another, the first of them begun, at the timing given;
    // then the work ended and everything done. Before the decode the input came in ends, the state the
    // program tells passes the check given.
    void duringTheWork(int first, int decodes, const Timing& t, const std::function<void()>& input,
                       const std::function<void(const QJsonObject&)>& meanwhile = {}) {
        const int at = first + t.part * (decodes - 1) / 2;
        for (int n = first; n < at; ++n) {
            ASSERT_TRUE(program->decoding(n));
            program->endDecode(n);
        }
        ASSERT_TRUE(program->decoding(at));
        // No press is on its way as the decode begins (the one that began the work was taken, and those
        // before it): the presses kept from now on are the input's.
        const int kept = program->pressesKept(), sent = x->presses();
        QThread::msleep(t.before);
        input();
        QThread::msleep(t.after);
        // The input taken by the program before the decode ends, however late a busy machine lets it: each of
        // its presses kept.
        ASSERT_TRUE(program->waitKept(kept + x->presses() - sent, "the input given during the decode kept"));
        if (meanwhile) meanwhile(program->state());
        program->endDecode(at);
        ASSERT_TRUE(program->waitIdle());
    }
    // The window of a family and kind on the strip: the family's tab, then the kind's.
    void show(const char* family, const char* kinds, const char* kind) {
        x->click(program->at("TabRegistros1", family));
        ASSERT_TRUE(program->waitIdle());
        x->click(program->at(kinds, kind));
        ASSERT_TRUE(program->waitIdle());
    }
    // On the composers' List - Print window, its surnames and pictures chosen.
    void chooseToPrint() {
        for (const char* field : {"Surname", "Image"}) {
            const QJsonObject list = ProgramOnX::control(program->state(), "List");
            for (const QJsonValue& item : list["items"].toArray())
                if (item["text"].toString() == field && !item["selected"].toBool())
                    x->click(program->item("List", field));
        }
        ASSERT_TRUE(program->waitIdle());
    }
    // Print clicked on a List - Print window and the printout sent to the PDF file given in the print dialog:
    // the number of the decode of its first picture, begun.
    int print(const QString& file) {
        const int decode = program->decodesBegun() + 1;
        x->click(program->at("BtnImprimir"));
        EXPECT_TRUE(program->waitFor(printDialog, "the print dialog"));
        EXPECT_TRUE(program->waitFor(boxActive, "the print dialog to take the keys"));
        x->click(program->at("filename"));
        EXPECT_TRUE(program->waitFor([](const QJsonObject& s) { return s["focus"].toString() == "filename"; },
                                     "the file's name box to take the focus"));
        x->tap(XK_a, XK_Control_L);
        x->type(file);
        // The box offers the files its text begins as they are found: Return would take the one offered.
        EXPECT_TRUE(program->waitFor(
            [&](const QJsonObject& s) {
                return ProgramOnX::control(s, "filename")["text"].toString() == file && !s.contains("popup");
            },
            "the file's name typed, no other offered"));
        x->tap(XK_Return);
        EXPECT_TRUE(program->decoding(decode));
        return decode;
    }

    // The pictures a printout to a PDF file holds: one each record printed.
    int picturesPrinted(const QString& file) const {
        EXPECT_TRUE(QFileInfo::exists(program->path(file))) << file.toStdString();
        return static_cast<int>(pdfImageRows(program->path(file)).size()) - 2;
    }

    // A modal box shown that the keys go to.
    static bool boxActive(const QJsonObject& s) { return s["modal"].toObject()["active"].toBool(); }
    static bool fileDialog(const QJsonObject& s) { return s["focus"].toString() == "fileNameEdit"; }
    static bool printDialog(const QJsonObject& s) {
        return s["modal"].toObject()["title"].toString() == "Print" &&
               !ProgramOnX::control(s, "filename").isEmpty();
    }

    static constexpr const char* ShowComposers = "FormReg1MosCompositor";
    QPoint picture; // the middle of the Add window's picture, as choosePicture() found it
    std::unique_ptr<XServer> x;
    std::unique_ptr<ProgramOnX> program;
};

// A click on the navigation strip that opens a window whose picture decodes: while it decodes, the window is
// the one asked for and the strip stands as the click leaves it, taking clicks, as it stands once idle.
TEST_F(InputDuringWorkOnX, WhileTheWindowAStripClickOpensDecodesTheStripIsAsTheClickLeavesIt) {
    addComposers(1);
    open();
    x->click(program->at("TabRegistros1", "Add  (New)"));
    ASSERT_TRUE(program->waitIdle());
    const int decode = program->decodesBegun() + 1;
    x->click(program->at("TabRegistros1", "Show - Edit"));
    ASSERT_TRUE(program->decoding(decode));
    ASSERT_TRUE(program->waitTurns(2));
    const QJsonObject during = program->state();
    program->endDecode(decode);
    ASSERT_TRUE(program->waitIdle());
    const QJsonObject after = program->state();
    EXPECT_TRUE(ProgramOnX::shows(during, ShowComposers));
    for (const char* strip : {"TabNivel1", "TabRegistros1", "TabReg1Mostrar"}) {
        EXPECT_TRUE(ProgramOnX::control(after, strip)["enabled"].toBool()) << strip;
        const auto json = [strip](const QJsonObject& s) {
            return QJsonDocument(ProgramOnX::control(s, strip)).toJson(QJsonDocument::Compact).toStdString();
        };
        EXPECT_EQ(json(during), json(after)) << strip;
    }
}

// A click on the navigation strip during long work, on a family's tab or on a kind's: the work goes on to its
// end, and the window the click asks for is shown once it has. The work: Next clicked onto a record whose
// picture decodes, or a printout of the composers with their pictures to a PDF file.
TEST_F(InputDuringWorkOnX, AClickOnTheStripIsDoneOnceTheWorkEnds) {
    const int composers = 12;
    addComposers(composers);
    open();
    const struct Work {
        const char* name;
        const char* family; // its family's tab, on Records I
        const char* kinds;  // the family's strip of kinds
        const char* form;   // the composers' window of the family
        const char* works;  // the works' window of the family
        // Begins the work, a printout to the file given: the number of its first decode, begun, and how many
        // it decodes.
        std::function<std::pair<int, int>(InputDuringWorkOnX&, const QString&)> begin;
        bool prints;
    } works[] = {
        {"Next onto a slow picture", "Show - Edit", "TabReg1Mostrar", ShowComposers, "FormReg1MosObra",
         [](InputDuringWorkOnX& f, const QString&) {
             const int decode = f.program->decodesBegun() + 1;
             f.x->click(f.next());
             return std::pair(decode, 1);
         },
         false},
        {"a printout", "List - Print", "TabReg1Listar", "FormReg1LisCompositor", "FormReg1LisObra",
         [composers](InputDuringWorkOnX& f, const QString& file) {
             f.chooseToPrint();
             return std::pair(f.print(f.program->path(file)), composers);
         },
         true},
    };
    int case_ = 0;
    for (const Work& work : works) {
        for (const Timing& t : Timings) {
            for (const bool family : {true, false}) {
                const char* strip = family ? "TabRegistros1" : work.kinds;
                const char* tab = family ? "Add  (New)" : "Work";
                SCOPED_TRACE(std::string(work.name) + ": " + tab + ", " + t.name);
                show(work.family, work.kinds, "Composer");
                ASSERT_TRUE(ProgramOnX::shows(program->state(), work.form));
                const QString printout = QStringLiteral("printout%1.pdf").arg(++case_);
                const auto [first, decodes] = work.begin(*this, printout);
                const char* asked = family ? "FormReg1AnaCompositor" : work.works;
                duringTheWork(
                    first, decodes, t, [&] { x->click(program->at(strip, tab)); },
                    [&](const QJsonObject& s) {
                        EXPECT_TRUE(ProgramOnX::shows(s, work.form));
                        EXPECT_FALSE(ProgramOnX::shows(s, asked));
                    });
                const QJsonObject s = program->state();
                EXPECT_TRUE(ProgramOnX::shows(s, asked));
                EXPECT_FALSE(ProgramOnX::shows(s, work.form));
                EXPECT_FALSE(s.contains("modal")) << s["modal"].toObject()["text"].toString().toStdString();
                EXPECT_EQ(program->decodesBegun(), first + decodes - 1);
                if (work.prints) {
                    EXPECT_EQ(picturesPrinted(printout), composers);
                }
            }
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

// A key typed during the decode goes to the box that had the focus as it was typed, though the work then
// moved the focus to the notes: the focus goes back to the surname's box for it, with no selection of the
// box's text as on the user's entry, so that a key typed after the work follows it; a key typed after the
// move goes to the notes.
TEST_F(InputDuringWorkOnX, AKeyKeptGoesToTheBoxThatHadTheFocusAsItWasTyped) {
    const struct Case {
        const char* name;
        bool duringTheWork; // the second key typed after the work moved the focus, or once the work has ended
        const char *surname, *notes, *focus;
    } cases[] = {
        {"a key typed after the move", true, "Brahmsx", "y", "TxtNotas"},
        {"a key typed after the work", false, "Brahmsxy", "", "TxtApellidos"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        openAdd();
        typeSurname();
        const int decode = choosePicture();
        ASSERT_TRUE(
            program->waitFor([](const QJsonObject& s) { return s["focus"].toString() == "TxtApellidos"; },
                             "the focus back on the surname's box"));
        // Pressed and let go in one request: the program reads both at once. The x is kept before the work
        // moves the focus (no other press is on its way: the Return that closed the dialog was taken).
        const int kept = program->pressesKept();
        x->tap(XK_x);
        ASSERT_TRUE(program->waitKept(kept + 1, "the x kept"));
        program->moveFocus("TxtNotas");
        ASSERT_TRUE(program->waitFor([](const QJsonObject& s) { return s["focus"].toString() == "TxtNotas"; },
                                     "the work to move the focus"));
        if (k.duringTheWork) {
            x->tap(XK_y);
            ASSERT_TRUE(program->waitKept(kept + 2, "the y kept"));
        }
        program->endDecode(decode);
        ASSERT_TRUE(program->waitIdle());
        if (!k.duringTheWork) {
            x->tap(XK_y);
            ASSERT_TRUE(program->waitIdle());
        }
        EXPECT_EQ(text("TxtApellidos"), k.surname);
        EXPECT_EQ(text("TxtNotas"), k.notes);
        EXPECT_EQ(program->state()["focus"].toString(), k.focus);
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

// Input during long work that opens a modal box, then that input again or a key the control takes: the one
// box it opens is all that is shown, and once it is answered nothing of what came after is done, as on an
// idle program, where the box takes (or keeps from the windows under it) what comes after the input that
// opened it. The boxes: the message that Save on the Add window clicked during its picture's decode tells
// (the record saved once, with its picture), the picture file dialog the picture double-clicked during its
// decode opens (the box typed into keeps its text), the print dialog Print clicked during a printout opens
// (printed once).
TEST_F(InputDuringWorkOnX, WhatComesAfterInputThatOpensABoxIsDropped) {
    const auto saved = [](InputDuringWorkOnX& f) {
        return f.rows("SELECT Apellidos || ' ' || Imagen FROM Compositor WHERE Apellidos <> 'Surname1'");
    };
    const struct Box {
        const char* name;
        // Opens the window and begins the work: its first decode, begun, and how many it decodes.
        std::function<std::pair<int, int>(InputDuringWorkOnX&)> begin;
        std::function<void(InputDuringWorkOnX&)> open; // the input that opens the box
        std::function<bool(const QJsonObject&)> shown;
        KeySym answer;
        std::function<void(InputDuringWorkOnX&, int first)> check; // once the box is answered
    } boxes[] = {
        {"Save's message",
         [](InputDuringWorkOnX& f) {
             f.openAdd();
             f.typeSurname();
             return std::pair(f.choosePicture(), 1);
         },
         [](InputDuringWorkOnX& f) { f.x->click(f.program->at("BtnGuardar")); },
         [](const QJsonObject& s) { return s["modal"].toObject()["text"].toString().contains("SAVED"); },
         XK_Return,
         [&](InputDuringWorkOnX& f, int) {
             EXPECT_EQ(saved(f), QStringList{"Brahms " + f.program->path("picture1.png")});
         }},
        {"the picture's file dialog",
         [](InputDuringWorkOnX& f) {
             f.openAdd();
             f.typeSurname();
             return std::pair(f.choosePicture(), 1);
         },
         [](InputDuringWorkOnX& f) {
             f.x->click(f.picture);
             f.x->click(f.picture);
         },
         fileDialog, XK_Escape,
         [&](InputDuringWorkOnX& f, int) {
             EXPECT_EQ(f.text("TxtApellidos"), "Brahms");
             EXPECT_EQ(saved(f), QStringList());
         }},
        {"the print dialog",
         [](InputDuringWorkOnX& f) {
             f.program = std::make_unique<ProgramOnX>(*f.x);
             f.addComposers(3);
             f.open();
             f.show("List - Print", "TabReg1Listar", "Composer");
             f.chooseToPrint();
             return std::pair(f.print(f.program->path("printout.pdf")), 3);
         },
         [](InputDuringWorkOnX& f) { f.x->click(f.program->at("BtnImprimir")); }, printDialog, XK_Escape,
         [](InputDuringWorkOnX& f, int first) {
             EXPECT_EQ(f.program->decodesBegun(), first + 2);
             EXPECT_EQ(f.picturesPrinted("printout.pdf"), 3);
         }},
    };
    const struct Then {
        const char* name;
        std::function<void(InputDuringWorkOnX&, const Box&)> input;
    } thens[] = {
        {"twice again",
         [](InputDuringWorkOnX& f, const Box& box) {
             for (int i = 0; i < 2; ++i) {
                 QThread::msleep(300);
                 box.open(f);
             }
         }},
        {"a key", [](InputDuringWorkOnX& f, const Box&) { f.x->tap(XK_space); }},
    };
    for (const Box& box : boxes) {
        for (const Then& then : thens) {
            for (const Timing& t : Timings) {
                SCOPED_TRACE(std::string(box.name) + ", " + then.name + ", " + t.name);
                const auto [first, decodes] = box.begin(*this);
                ASSERT_FALSE(HasFatalFailure());
                duringTheWork(first, decodes, t, [&] {
                    box.open(*this);
                    then.input(*this, box);
                });
                EXPECT_TRUE(box.shown(program->state()))
                    << QJsonDocument(program->state()).toJson(QJsonDocument::Compact).toStdString();
                ASSERT_TRUE(program->waitFor(boxActive, "the box to take the keys"));
                x->tap(box.answer);
                // A busy machine may keep the program from the answer longer than an idle spell of
                // waitIdle's: the box is waited for to close, then whatever it leaves to be done.
                EXPECT_TRUE(program->waitFor([](const QJsonObject& s) { return !s.contains("modal"); },
                                             "the box to close once answered"))
                    << QJsonDocument(program->state()["modal"].toObject()).toJson().toStdString();
                ASSERT_TRUE(program->waitIdle());
                EXPECT_FALSE(program->state().contains("modal"))
                    << QJsonDocument(program->state()["modal"].toObject()).toJson().toStdString();
                box.check(*this, first);
            }
        }
    }
}

// A context menu asked for with a right click on a box during the decode, the main window moved meanwhile as
// a user drags it: the menu opens at the point of the box clicked, where the window has taken it.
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

// A key held on the Show - Edit window's bar, and its Next arrow held down with the mouse, over records whose
// pictures each take a while to decode: each steps on at the pace of the decodes while held, and stops within
// one step of its release.
TEST_F(InputDuringWorkOnX, AKeyOrAnArrowHeldStepsAtThePaceOfTheDecodesAndStopsWithinAStepOfItsRelease) {
    struct Held {
        const char* what;
        std::function<void(bool down)> hold;
    };
    const Held helds[] = {
        {"the key held", [&](bool down) { x->key(XK_Right, down); }},
        {"the arrow held",
         [&](bool down) {
             if (down) x->moveTo(next());
             x->button(1, down);
         }},
    };
    addComposers(12);
    open();
    ASSERT_EQ(shownPosition(), 1);
    for (const Held& held : helds) {
        SCOPED_TRACE(held.what);
        x->click(next());
        ASSERT_TRUE(program->waitIdle());
        program->decodesLast(400);
        const int from = shownPosition();
        held.hold(true);
        // Three records on while held.
        const bool wentOn = program->waitFor(
            [&](const QJsonObject& s) {
                return ProgramOnX::control(s, "HScroll")["value"].toInt() >= from + 3;
            },
            (QByteArray(held.what) + " to step on").constData());
        held.hold(false);
        const int atRelease = program->decodesBegun();
        ASSERT_TRUE(wentOn);
        ASSERT_TRUE(program->waitIdle());
        // Each record shown decoded its picture, the nth record the nth: one step more at most after the
        // release.
        EXPECT_LE(program->decodesBegun(), atRelease + 1);
        EXPECT_EQ(shownPosition(), program->decodesBegun());
        EXPECT_EQ(text("TxtApellidos"), QStringLiteral("Surname%1").arg(shownPosition()));
        program->decodesLast(0);
    }
}

} // namespace
