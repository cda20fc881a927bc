#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "support/counter_checks.h"
#include "support/fixture.h"

#include <QFontMetricsF>

namespace {

class LabelTextTest : public ContextTest {
  protected:
    // Every label of a loaded window that shows text: the whole text, on lines that fit the label in the
    // font it is drawn in (the program's, Comic Neue standing in for "Comic Sans MS").
    void expectEveryTextWhole(QWidget* root) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
            SCOPED_TRACE(testing::Message() << label->objectName().toStdString() << " \""
                                            << label->text().toStdString() << "\"");
            auto* own = qobject_cast<Label*>(label);
            ASSERT_TRUE(own) << "a label of the program's own kind";
            const QStringList lines = own->shownLines();
            EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), QString(label->text()).simplified());
            const QFontMetricsF metrics(own->shownFont());
            const QRect area = label->contentsRect();
            for (const QString& line : lines) {
                // Its advance, and its ink where a letter reaches past it.
                const qreal width =
                    std::max(metrics.horizontalAdvance(line), metrics.boundingRect(line).right());
                EXPECT_LE(width, area.width()) << line.toStdString();
            }
            EXPECT_LE(metrics.height() + (lines.size() - 1) * metrics.lineSpacing(), area.height() + 0.5);
        }
    }
};

// Windows 0 to 68 through the registry, as the strip shows them, with their load procedures run.
TEST_F(LabelTextTest, EveryWindowShowsEveryLabelsTextWhole) {
    FormSolapas& strip = ctx->formSolapas();
    ctx->clientArea()->show();
    for (int n = 0; n <= 68; ++n) {
        SCOPED_TRACE(testing::Message() << n << " " << WindowRegistry::formName(n).toStdString());
        strip.OcultarFormulario();
        strip.MostrarFormulario(n);
        AppWindow& w = ctx->registry().window(n);
        ASSERT_TRUE(w.isLoaded());
        expectEveryTextWhole(w.root());
        KindWindow k;
        if (kindWindow(n, &k)) w.CargaReg();
        if (w.isLoaded()) expectEveryTextWhole(w.root());
    }
}

// The yellow counters of records beside their "R", in a kind's windows and the Recording's: a count of
// seven or eight digits, shown at the window's load or grown while it shows, keeps its box and stays clear
// of its letter.
TEST_F(LabelTextTest, ACountOfManyDigitsNeverRunsIntoItsLetter) {
    const struct {
        int number;
        QStringList counters;
    } cases[] = {
        {1, {"LabNumRegNuevos", "LabNumRegTotal"}},
        {8, {"LabNumRegTotal", "LabNumReg"}},
        {15, {"LabNumRegSeleccion", "LabNumRegEliminados"}},
        {22, {"LabNumRegSeleccion", "LabNumRegSeleccion1"}},
        {7, {"LabNumRegNuevos", "LabNumRegTotal"}},
        {21, {"LabNumRegSeleccion", "LabNumRegEliminados"}},
        {28, {"LabNumRegSeleccion", "LabNumRegSeleccion1"}},
    };
    for (const auto& w : cases) {
        for (std::int64_t count : {1000000LL, 99999999LL}) {
            SCOPED_TRACE(testing::Message()
                         << w.number << " " << WindowRegistry::formName(w.number).toStdString() << ", "
                         << count);
            openContext();
            for (const KindDef& kind : Kinds::kinds()) {
                KindState& s = ctx->dataForm(kind.group).state(kind.dataIndex);
                s.Cont = s.ContSel = s.ContEli = s.ContNew = count;
            }
            ctx->clientArea()->show();
            FormSolapas& strip = ctx->formSolapas();
            strip.OcultarFormulario();
            strip.MostrarFormulario(w.number);
            AppWindow& window = ctx->registry().window(w.number);
            window.CargaReg();
            ASSERT_TRUE(window.isLoaded());
            for (const QString& name : w.counters) {
                auto* counter = window.control<QLabel>(name);
                ASSERT_TRUE(counter) << name.toStdString();
                // A count the load did not show is one that grows while the window shows.
                counter->setText(QString::number(count));
                expectCountBesideItsLetter(*counter);
                EXPECT_EQ(letterOf(*counter)->text(), "R");
            }
        }
    }
}

} // namespace
