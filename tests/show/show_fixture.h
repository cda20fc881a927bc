#pragma once

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "support/fixture.h"
#include "windows/show/show_window.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// Show - Edit windows opened as the navigation strip opens them, on a real catalogue.
class ShowTest : public ContextTest {
  protected:
    // Opens window n as the strip does: shown first, then its load procedure.
    ShowWindow& open(int n) {
        ctx->formSolapas().OcultarFormulario();
        ctx->formSolapas().MostrarFormulario(n);
        ctx->registry().window(n).CargaReg();
        return window(n);
    }
    ShowWindow& window(int n) { return static_cast<ShowWindow&>(ctx->registry().window(n)); }
    // Rows seeded with sql() reach the data forms when the program starts again on the file.
    void restart() { openContext(); }

    KindState& state(int n) {
        const ShowKind& k = *ShowKinds::byNumber(n);
        return ctx->dataForm(k.group).state(k.dataIndex);
    }
    DataControl& data(int n) {
        const ShowKind& k = *ShowKinds::byNumber(n);
        return ctx->dataForm(k.group).Data(k.dataIndex);
    }

    template <class T = QWidget> T* c(int n, const QString& name) {
        T* w = window(n).control<T>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    TextBox* box(int n, const QString& name) { return c<TextBox>(n, name); }
    QString text(int n, const QString& name) {
        if (auto* l = window(n).control<QLabel>(name)) return l->text();
        if (auto* b = window(n).control<QLineEdit>(name)) return b->text();
        if (auto* b = window(n).control<QAbstractButton>(name)) return b->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    void click(int n, const QString& name) {
        auto* b = c<QPushButton>(n, name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickLabel(int n, const QString& name) { QTest::mouseClick(c<QWidget>(n, name), Qt::LeftButton); }
    // Replaces a box's text as the user does: select all, delete, type.
    void retype(int n, const QString& name, const QString& typed) {
        TextBox* b = box(n, name);
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Delete);
        QTest::keyClicks(b, typed);
    }
    void typeOrder(int n, const QString& typed) {
        TextBox* b = box(n, "TxtOrden");
        b->setText(QString());
        QTest::keyClicks(b, typed);
    }
    void scrollTo(int n, int value) { c<QScrollBar>(n, "HScroll")->setValue(value); }
    bool ownEnabled(int n, const QString& name) {
        return !c<QWidget>(n, name)->testAttribute(Qt::WA_ForceDisabled);
    }
    bool tabsLocked() { return !ctx->formSolapas().TabNivel1->Enabled(); }
    QColor back(int n, const QString& name) { return c<QWidget>(n, name)->palette().color(QPalette::Base); }
    // Top of a control in twips (15 twips a pixel).
    double topTw(int n, const QString& name) { return c<QWidget>(n, name)->geometry().top() * 15.0; }

    QStringList messages() const {
        QStringList out;
        for (const auto& m : platform.messages)
            out << m.text;
        return out;
    }
};
