#pragma once

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "support/fixture.h"
#include "windows/select/select_window.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Select windows opened as the navigation strip opens them, on a real catalogue.
class SelectTest : public ContextTest {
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
            EXPECT_TRUE(QTest::qWaitForWindowActive(area));
        }
        current = n;
        return window(n);
    }
    SelectWindow& window(int n) { return static_cast<SelectWindow&>(ctx->registry().window(n)); }
    // Rows seeded with sql() reach the data forms when the program starts again on the file.
    void restart() { openContext(); }

    const SelectKind& kind(int n) { return *SelectKinds::byNumber(n); }
    KindState& state(int n) { return ctx->dataForm(kind(n).group()).state(kind(n).dataIndex()); }
    DataControl& data(int n) { return ctx->dataForm(kind(n).group()).Data(kind(n).dataIndex()); }

    template <class T = QWidget> T* c(const QString& name) {
        T* w = window(current).control<T>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QComboBox* combo(const QString& name) { return c<QComboBox>(name); }
    QString text(const QString& name) {
        if (auto* l = window(current).control<QLabel>(name)) return l->text();
        if (auto* b = window(current).control<QLineEdit>(name)) return b->text();
        if (auto* b = window(current).control<QComboBox>(name)) return b->currentText();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    bool enabled(const QString& name) { return !c<QWidget>(name)->testAttribute(Qt::WA_ForceDisabled); }
    // Which of the working controls are on, as a word per control.
    QString pattern() {
        QStringList on;
        for (const char* name :
             {"BtnNueva", "BtnTodo", "ComboCampo", "ComboCriterio", "TxtValFiltro", "BtnAnadir", "BtnY",
              "BtnO", "ComboCampoOrden", "ComboCriterioOrden", "BtnAceptar"})
            if (enabled(name)) on << name;
        return on.join(' ');
    }
    QStringList items(const QString& name) {
        QStringList out;
        if (auto* cb = window(current).control<QComboBox>(name))
            for (int i = 0; i < cb->count(); ++i)
                out << cb->itemText(i);
        if (auto* l = window(current).control<QListWidget>(name))
            for (int i = 0; i < l->count(); ++i)
                out << l->item(i)->text();
        return out;
    }
    QStringList lines() { return items("ListFiltros"); }

    // The user's steps.
    void click(const QString& name) {
        auto* b = c<QPushButton>(name);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString() << " is off";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const QString& comboName, const QString& label) {
        QComboBox* cb = combo(comboName);
        const int i = cb->findText(label, Qt::MatchExactly);
        ASSERT_GE(i, 0) << label.toStdString() << " in " << comboName.toStdString();
        cb->setCurrentIndex(i);
    }
    // Clicks into the value box (which empties it) and types.
    void typeValue(const QString& value) {
        TextBox* box = c<TextBox>("TxtValFiltro");
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, value);
    }
    // Field, criterion and value, then Add...; joiner "AND" or "OR" first for a later filter.
    void addFilter(const QString& joiner, const QString& field, const QString& criterion,
                   const QString& value) {
        if (joiner == "AND") click("BtnY");
        if (joiner == "OR") click("BtnO");
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        typeValue(value);
        click("BtnAnadir");
    }
    void sortBy(const QString& field, const QString& direction) {
        choose("ComboCampoOrden", field);
        choose("ComboCriterioOrden", direction);
    }

    // The text of a column of every record of the kind's current selection, in its order.
    QStringList found(int n, const QString& column) {
        DataControl& d = data(n);
        QStringList out;
        for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            out << d.fieldText(column);
        }
        if (d.RecordCount()) d.MoveFirst();
        return out;
    }
    std::vector<ScriptedPlatform::Message> takeMessages() {
        auto out = platform.messages;
        platform.messages.clear();
        return out;
    }

    int current = 0;
};
