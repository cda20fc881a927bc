#pragma once

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "support/select_steps.h"
#include "windows/select/select_window.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Select windows opened as the navigation strip opens them, on a real catalogue.
class SelectTest : public ContextTest, public SelectSteps {
  protected:
    // Opens window n as the strip does: shown first, then its load procedure.
    SelectWindow& open(int n) {
        // The strip's first load says window 15 is shown, as the start-up window leaves it.
        ctx->formSolapas().load();
        ctx->formSolapas().OcultarFormulario();
        ctx->formSolapas().MostrarFormulario(n);
        ctx->registry().window(n).CargaReg();
        QWidget* area = ctx->clientArea();
        area->show();
        if (!area->isActiveWindow()) {
            area->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        }
        current = n;
        return window(n);
    }
    SelectWindow& window(int n) { return static_cast<SelectWindow&>(ctx->registry().window(n)); }
    AppWindow& selectWindow() override { return window(current); }
    // Rows seeded with sql() reach the data forms when the program starts again on the file.
    void restart() { openContext(); }

    const SelectKind& kind(int n) { return *SelectKinds::byNumber(n); }
    KindState& state(int n) { return ctx->dataForm(kind(n).group()).state(kind(n).dataIndex()); }
    DataControl& data(int n) { return ctx->dataForm(kind(n).group()).Data(kind(n).dataIndex()); }

    template <class T = QWidget> T* c(const QString& name) { return selectControl<T>(name); }
    QComboBox* combo(const QString& name) { return c<QComboBox>(name); }
    QString text(const QString& name) {
        if (auto* l = window(current).control<QLabel>(name)) return l->text();
        if (auto* b = window(current).control<QLineEdit>(name)) return b->text();
        if (auto* b = window(current).control<QComboBox>(name)) return b->currentText();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    // Clicks a button of the window, which must be on.
    void click(const QString& name) { press(name); }

    // The text of a column of every record of the kind's current selection, in its order.
    QStringList found(int n, const QString& column) { return columnOfSet(data(n), column); }

    int current = 0;
};
