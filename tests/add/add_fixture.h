#pragma once

#include "support/fixture.h"

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "windows/add/add_window.h"
#include "windows/common/fields.h"
#include "windows/common/picture_area.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

// The Add windows opened as the strip opens them, on a fresh catalogue, with the area that holds them shown.
class AddTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx->clientArea()->show();
        // The strip's load names its design window as the one shown: it comes before any window here,
        // as it does in the program, so that the first window opened is the one closed next.
        ctx->formSolapas().load();
    }

    AddWindow& open(int number) {
        FormSolapas& strip = ctx->formSolapas();
        strip.OcultarFormulario();
        strip.MostrarFormulario(number);
        AppWindow& w = ctx->registry().window(number);
        w.CargaReg();
        shown_ = number;
        return dynamic_cast<AddWindow&>(w);
    }

    // Leaves for another window (a Select window) and comes back, as a user does through the strip.
    AddWindow& leaveAndReturn(int number) {
        FormSolapas& strip = ctx->formSolapas();
        strip.OcultarFormulario();
        strip.MostrarFormulario(8);
        ctx->registry().window(8).CargaReg();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open(number);
    }

    AddWindow& current() { return dynamic_cast<AddWindow&>(ctx->registry().window(shown_)); }
    KindState& state(const QString& table) {
        const KindDef* k = Kinds::byTable(table);
        return ctx->dataForm(k->group).state(k->dataIndex);
    }
    TextBox* box(const QString& name) {
        TextBox* b = current().control<TextBox>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    QString text(const QString& name) { return box(name)->text(); }
    void type(const QString& name, const QString& keys) { QTest::keyClicks(box(name), keys); }
    void click(const QString& name) {
        auto* button = current().control<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool enabled(const QString& name) { return current().control<QWidget>(name)->isEnabled(); }
    std::uint32_t backColour(const QString& name) {
        const QColor c = Fields::backColor(current().control<QWidget>(name));
        return static_cast<std::uint32_t>(c.blue() << 16 | c.green() << 8 | c.red());
    }
    QString caption(const QString& name) {
        QWidget* w = current().control<QWidget>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
        return QString();
    }

    int shown_ = 0;
};
