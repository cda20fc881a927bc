#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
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

} // namespace
