#pragma once

#include "support/fixture.h"

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "platform/tab_strip.h"
#include "recording/add_recording_window.h"
#include "windows/common/fields.h"
#include "windows/show/show_window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

// The Recording windows opened through the navigation strip, on a real catalogue with a few records of
// every linked kind.
class RecordingTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        seed();
        restart();
    }

    // Composers Bach, Handel, Purcell; Works Messiah (two movements) and Dido; Conductors, Orchestras,
    // Performers (ids 1 to 3 each) and Formats DG and EMI.
    void seed() {
        sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2) VALUES ('Johann Sebastian', 'Bach', "
            "1685, "
            "1750), ('George Frideric', 'Handel', 0, 1759), ('Henry', 'Purcell', 1659, 1695)");
        sql("INSERT INTO Obra (Nombre, Autor, Numero, Tonalidad, Opus, NumeroOpus, Catalogo, NumeroCatalogo, "
            "Fecha1, "
            "Subtitulo, Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos) VALUES ('Messiah', "
            "'Handel', "
            "'1', 'D major', 'Op.', '56', 'HWV', '56', 1741, 'An oratorio', 'Overture#Comfort ye#', ' 125# "
            "3600#', "
            "3725, 2), ('Dido and Aeneas', 'Purcell', '', '', '', '', '', '', 0, '', '#', '#', 0, 0)");
        sql("INSERT INTO Director (Nombre, Apellidos) VALUES ('Carlos', 'Kleiber'), ('John Eliot', "
            "'Gardiner'), "
            "('Trevor', 'Pinnock')");
        sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('1', 'Berliner Philharmoniker'), ('3', "
            "'Monteverdi "
            "Choir'), ('2', 'The English Concert')");
        sql("INSERT INTO Interprete (Nombre, Apellidos, Instrumento) VALUES ('Glenn', 'Gould', 'Piano'), "
            "('Emma', 'Kirkby', 'Soprano'), ('Anner', 'Bylsma', '')");
        sql("INSERT INTO Soporte (Discografica, NumeroCatalogo, Coleccion, NumeroReferencia, Formato, "
            "Grabacion, "
            "Recopilacion, Edicion, Emplazamiento) VALUES ('DG', '415 861-2', 'Archiv', 'A1', 'CD', 'DDD', "
            "'1987', "
            "'1988', 'Shelf 3'), ('EMI', '2', '', '', 'LP', '', '', '', '')");
    }
    void restart() {
        openContext();
        ctx->clientArea()->show();
        FormSolapas& s = ctx->formSolapas();
        // As the start-up window's click leaves the strip: shown, on the Composer's Show - Edit window.
        s.MostrarFormulario(0);
        s.OcultarFormulario();
        s.MostrarFormulario(15);
        ctx->registry().window(15).CargaReg();
    }

    FormSolapas& strip() { return ctx->formSolapas(); }
    Module1& m() { return ctx->module1; }
    FormBasesDatos& f() { return ctx->formBasesDatos; }
    KindState& state(int dataIndex) { return f().state(dataIndex); }
    // A Recording selection as the Select window leaves it: Data(6) on "SELECT * FROM Grabacion WHERE "
    // and the condition, ContSelGrabacion the count it holds. The caller sets the rest of the kept state.
    KindState& selectRecordingsWhere(const QString& condition, std::int64_t count) {
        DataControl& d = f().Data(Kinds::Grabacion);
        d.setRecordSource("SELECT * FROM Grabacion WHERE " + condition);
        d.Refresh();
        KindState& s = state(Kinds::Grabacion);
        s.ContSel = count;
        return s;
    }

    // The window of a Records I kind and mode, through the strip's tabs as the user chooses it.
    void openTabs(int mode, int kindTab) {
        strip().TabNivel1->setTab(0);
        strip().TabRegistros1->setTab(mode);
        TabStrip* kinds[] = {strip().TabReg1Anadir, strip().TabReg1Seleccionar, strip().TabReg1Mostrar,
                             strip().TabReg1Listar};
        kinds[mode]->setTab(kindTab);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the Add Recording window, leaving it first (for a Select window) when it is shown.
    FormReg1AnaGrabacion& openAdd() {
        if (shown() == 7) openTabs(1, 0);
        openTabs(0, 6);
        return add();
    }
    FormReg1AnaGrabacion& add() { return dynamic_cast<FormReg1AnaGrabacion&>(ctx->registry().window(7)); }
    ShowWindow& show(int n) { return dynamic_cast<ShowWindow&>(ctx->registry().window(n)); }
    int shown() const { return ctx->VentanaMostrandose; }

    template <class T = QWidget> T* c(const QString& name) {
        T* w = ctx->registry().window(shown()).control<T>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QString text(const QString& name) {
        QWidget* w = c(name);
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* b = qobject_cast<QLineEdit*>(w)) return b->text();
        return QString();
    }
    void click(const QString& name) { QTest::mouseClick(c(name), Qt::LeftButton); }
    void doubleClick(const QString& name) {
        QTest::mouseDClick(c(name), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void doubleClickRow(const QString& grid, int row) {
        QApplication::processEvents();
        auto* g = c<QTableWidget>(grid);
        const QRect r = g->visualRect(g->model()->index(row, 0));
        // As the desktop delivers a double-click: press, release, double-click, release.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    bool visible(const QString& name) {
        QWidget* w = c(name);
        return w && w->isVisibleTo(ctx->registry().window(shown()).root());
    }
    std::uint32_t backColour(const QString& name) {
        const QColor col = Fields::backColor(c(name));
        return static_cast<std::uint32_t>(col.blue() << 16 | col.green() << 8 | col.red());
    }
    QStringList gridColumn(const QString& grid, int column = 0) {
        auto* g = c<QTableWidget>(grid);
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << (g->item(r, column) ? g->item(r, column)->text() : QString());
        return out;
    }
    // A picture's place and size in twips.
    QRectF placeTw(const QString& name) {
        auto* p = c<PictureBox>(name);
        return {p->LeftTw, p->TopTw, p->WidthTw, p->HeightTw};
    }
    bool showsPlaceholder(const QString& name, const QString& placeholder) {
        return c<PictureBox>(name)->picture() == c<PictureBox>(placeholder)->picture();
    }

    // The Show - Edit window of a kind (15 + its tab) on its record at position p.
    void showRecord(int kindTab, int p) {
        openTabs(2, kindTab);
        c<QScrollBar>("HScroll")->setValue(p);
    }
    // Imports into the Add window the record at position p of the kind's Show - Edit window.
    void importRecord(int kindTab, int p, const QString& title) {
        showRecord(kindTab, p);
        openAdd();
        click(title);
    }

    // The Add Recording window holding a Recording ready to save: Composer 1 and Format 2 imported,
    // conductors 2 and 1, performers 1 to 3 and the notes "Take 2"; the messages on the way forgotten.
    void prepareRecording() {
        importRecord(0, 1, "LabCompositor");
        importRecord(5, 2, "LabSoporte");
        setList(m().EnlacesAnadir.GrupoDirector, {2, 1});
        setList(m().EnlacesAnadir.GrupoInterprete, {1, 2, 3});
        openAdd();
        QTest::keyClicks(c("TxtNotas"), "Take 2");
        takeMessages();
    }
    // A link list filled directly, as the kinds' group boxes write it.
    template <size_t N> static void setList(std::array<LinkSlot, N>& list, const std::vector<int>& ids) {
        for (auto& slot : list)
            slot = LinkSlot();
        for (size_t i = 0; i < ids.size(); ++i)
            list[i] = {QStringLiteral("member %1").arg(ids[i]), RecordLink::to(ids[i])};
    }

    // Fails the n-th statement whose text starts with head.
    void failAt(const QString& head, int n, int rc = SQLITE_IOERR_WRITE) {
        auto count = std::make_shared<int>(0);
        ctx->db.faultHook = [=](const QString& sql) {
            return sql.startsWith(head) && ++*count == n ? rc : 0;
        };
    }
};
