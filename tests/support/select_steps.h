#pragma once

#include "core/app_window.h"
#include "data/data_control.h"
#include "platform/controls.h"
#include "support/kept_selection.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The user's steps on the filter controls of a Select window (a kind's or the Recording's), and what the
// tests read of them; the fixture says which window is open.
class SelectSteps {
  protected:
    virtual ~SelectSteps() = default;
    // The Select window the steps act on.
    virtual AppWindow& selectWindow() = 0;

    // The working controls that are on, as pattern() words them, in the window's states.
    static inline const QString Idle = "BtnNueva BtnTodo";
    static inline const QString FirstFilter =
        "BtnNueva BtnTodo ComboCampo ComboCriterio TxtValFiltro BtnAnadir";
    static inline const QString NextFilter =
        "BtnNueva BtnTodo ComboCampo ComboCriterio TxtValFiltro BtnAnadir BtnAceptar";
    static inline const QString FilterAdded =
        "BtnNueva BtnTodo BtnY BtnO ComboCampoOrden ComboCriterioOrden BtnAceptar";
    static inline const QString Full = "BtnNueva BtnTodo ComboCampoOrden ComboCriterioOrden BtnAceptar";

    template <class T = QWidget> T* selectControl(const QString& name) {
        T* w = selectWindow().control<T>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    bool enabled(const QString& name) {
        return !selectControl<QWidget>(name)->testAttribute(Qt::WA_ForceDisabled);
    }
    // Which of the working controls are on, as a word per control.
    QString pattern() {
        QStringList on;
        for (const char* name :
             {"BtnNueva", "BtnTodo", "ComboCampo", "ComboCriterio", "TxtValFiltro", "BtnAnadir", "BtnY",
              "BtnO", "ComboCampoOrden", "ComboCriterioOrden", "BtnAceptar"})
            if (enabled(name)) on << name;
        return on.join(' ');
    }
    // The items of a combo box or a list.
    QStringList items(const QString& name) {
        QStringList out;
        if (auto* cb = selectWindow().control<QComboBox>(name))
            for (int i = 0; i < cb->count(); ++i)
                out << cb->itemText(i);
        if (auto* l = selectWindow().control<QListWidget>(name))
            for (int i = 0; i < l->count(); ++i)
                out << l->item(i)->text();
        return out;
    }
    QStringList lines() { return items("ListFiltros"); }

    // Clicks a button, which must be on.
    void press(const QString& name) {
        auto* b = selectControl<QPushButton>(name);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString() << " is off";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const QString& comboName, const QString& label) {
        QComboBox* cb = selectControl<QComboBox>(comboName);
        const int i = cb->findText(label, Qt::MatchExactly);
        ASSERT_GE(i, 0) << label.toStdString() << " in " << comboName.toStdString();
        cb->setCurrentIndex(i);
    }
    // Clicks into the value box (which empties it) and types.
    void typeValue(const QString& value) {
        TextBox* box = selectControl<TextBox>("TxtValFiltro");
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, value);
    }
    // Clicks into the value box (which empties it) and pastes.
    void pasteValue(const QString& value) {
        TextBox* box = selectControl<TextBox>("TxtValFiltro");
        box->setFocus(Qt::MouseFocusReason);
        QApplication::clipboard()->setText(value);
        box->paste();
    }
    // Field, criterion and value, then Add...; first "AND" or "OR" for a later filter, "New" for a new
    // selection, or "" for none.
    void addFilter(const QString& step, const QString& field, const QString& criterion,
                   const QString& value) {
        if (step == "AND") press("BtnY");
        if (step == "OR") press("BtnO");
        if (step == "New") press("BtnNueva");
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        typeValue(value);
        press("BtnAnadir");
    }
    void sortBy(const QString& field, const QString& direction) {
        choose("ComboCampoOrden", field);
        choose("ComboCriterioOrden", direction);
    }

    // The text of a column of every record of a data control's set, in its order; the control is left on
    // its first record.
    static QStringList columnOfSet(DataControl& d, const QString& column) {
        QStringList out;
        for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            out << d.fieldText(column);
        }
        if (d.RecordCount()) d.MoveFirst();
        return out;
    }
};
