#pragma once

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/tab_strip.h"
#include "platform/units.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_kinds.h"
#include "windows/list/list_paging.h"
#include "windows/list/list_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// List - Print windows opened through the navigation strip's tabs, on a real catalogue.
class ListTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        startStrip();
    }
    // As the start-up window's click does: the strip appears beside the Composer's Show - Edit window.
    void startStrip() {
        s().OcultarFormulario();
        s().MostrarFormulario(15);
        ctx->registry().window(15).CargaReg();
    }
    FormSolapas& s() { return ctx->formSolapas(); }

    // Opens List - Print window n with the strip's tabs: the group, the List - Print function, the kind.
    ListWindow& open(int n) {
        KindWindow k;
        EXPECT_TRUE(kindWindow(n, &k));
        s().TabNivel1->setTab(k.group - 1);
        (k.group == 1 ? s().TabRegistros1 : s().TabRegistros2)->setTab(3);
        TabStrip* strip = k.group == 1 ? s().TabReg1Listar : s().TabReg2Listar;
        strip->setTab(k.tabIndex);
        if (ctx->VentanaMostrandose != n) strip->Click(0); // the tab was already chosen
        EXPECT_EQ(ctx->VentanaMostrandose, n);
        return window(n);
    }
    // Another window in between, as the user switches away and back.
    void switchAway() {
        if (s().TabNivel1->Tab() == 2)
            s().TabNivel1->Click(0);
        else
            s().TabNivel1->setTab(2); // the Report
        EXPECT_EQ(ctx->VentanaMostrandose, 57);
    }
    ListWindow& window(int n) { return static_cast<ListWindow&>(ctx->registry().window(n)); }
    const KindDef& kind(int n) { return *ListKinds::byNumber(n)->kind; }
    KindState& state(int n) { return ctx->dataForm(kind(n).group).state(kind(n).dataIndex); }
    DataControl& data(int n) { return ctx->dataForm(kind(n).group).Data(kind(n).dataIndex); }
    std::vector<bool>& chosen(int n) { return ctx->module1.CamposElegidos(kind(n).table); }
    // Rows seeded with sql() reach the data forms when the program starts again on the file.
    void restart() {
        openContext();
        startStrip();
    }
    // The kind's selection as a query, as the Select window's Accept leaves it.
    void select(int n, const QString& source) {
        data(n).setRecordSource(source);
        data(n).Refresh();
        state(n).ContSel = data(n).RecordCount();
    }

    template <class T = QWidget> T* c(int n, const QString& name) {
        T* w = window(n).control<T>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QString caption(int n, const QString& name) { return c<QLabel>(n, name)->text(); }
    QListWidget* list(int n) { return c<QListWidget>(n, "List"); }
    QScrollBar* vscroll(int n) { return c<QScrollBar>(n, "VScroll"); }
    QScrollBar* hscroll(int n) { return c<QScrollBar>(n, "HScroll"); }
    ListGrid& grid(int n) { return *window(n).grid(); }
    // The thumbnails asked for are decoded and shown (they come on other threads).
    void waitForThumbnails(int n) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window(n).thumbnails().idle(); }, HangWatchMs));
    }
    bool ownEnabled(QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

    // Chooses the items with these titles (clicking each) and presses "List".
    void listFields(int n, const QStringList& titles) {
        QListWidget* l = list(n);
        l->clearSelection();
        for (const QString& t : titles) {
            const auto found = l->findItems(t, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << t.toStdString();
            const QRect r = l->visualItemRect(found.front());
            l->scrollToItem(found.front());
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(found.front()).center());
            (void)r;
        }
        QTest::mouseClick(c<QPushButton>(n, "BtnListar"), Qt::LeftButton);
    }
    void listAll(int n) {
        QStringList all;
        for (const ColumnDef* i : kind(n).listItems())
            all << i->label;
        listFields(n, all);
    }
    QStringList selectedTitles(int n) {
        QStringList out;
        for (int i = 0; i < list(n)->count(); ++i)
            if (list(n)->item(i)->isSelected()) out << list(n)->item(i)->text();
        return out;
    }

    // The header row and a column of the grid.
    QStringList header(int n) {
        QStringList out;
        for (int col = 0; col < grid(n).Cols(); ++col)
            out << grid(n).text(0, col);
        return out;
    }
    QStringList row(int n, int r) {
        QStringList out;
        for (int col = 0; col < grid(n).Cols(); ++col)
            out << grid(n).text(r, col);
        return out;
    }
    QStringList numbers(int n) {
        QStringList out;
        for (int r = 1; r < grid(n).Rows(); ++r)
            out << grid(n).text(r, 0);
        return out;
    }
    // Data rows: the rows after the header that carry a record number.
    int dataRows(int n) {
        int count = 0;
        for (int r = 1; r < grid(n).Rows(); ++r)
            if (!grid(n).text(r, 0).isEmpty()) ++count;
        return count;
    }
    bool hasFiller(int n) {
        const int last = grid(n).Rows() - 1;
        return last >= 1 && grid(n).text(last, 0).isEmpty() && grid(n).cellBackColor(last, 0) == 0x8000000F;
    }

    // n Composers named Name1 ... Namen, seeded in one transaction.
    void seedComposers(int count) {
        sql("BEGIN");
        for (int i = 1; i <= count; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas, Imagen) "
                               "VALUES ('Name%1', 'Surname%1', %2, 0, 'Notes %1', '')")
                    .arg(i)
                    .arg(1600 + i % 400));
        sql("COMMIT");
    }
};
