/*
 * Builds a help window from one entry of the page table: pictures with callouts on the left, the
 * text on the right, the page caption and buttons along the bottom. The buttons open the
 * neighbouring pages through the navigator, and Form_Load records the page number for its chapter.
 * The entry is held by reference and must outlive the window, as the table behind helpPage does.
 */
#include "form_ayuda.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "face.h"
#include "help_pages.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "resources.h"

#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr std::uint32_t PanelGrey = 0xC0C0C0;

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, const QString& toolTip,
                       double left) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(toolTip);
    b->setFont(programFont(9, true));
    placeTw(b, left, 7545, 900, 330);
    return b;
}

} // namespace

FormAyuda::FormAyuda(AppContext& c, const HelpPageDef& page)
    : AppWindow(c, page.number, WindowRegistry::formName(page.number)), page_(page) {}

// The callout area ends 90 twips left of the text (150 + 6720 - 240 = 6630 for a text at 6720) and
// at 7450 downwards, while the buttons start at 7545.
void FormAyuda::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(0x8000000F)));
    addPanel(root, QStringLiteral("Shape1"), 90, 90, Width - 90, Height - 195, PanelGrey);
    addRaisedEdge(root, Width, Height);

    // The callouts may stand anywhere left of the text, above the buttons.
    addHelpPictures(root, page_.pictures, QRectF(150, 150, page_.textPlace.left() - 240, 7300));
    if (page_.logo) {
        addPicture(root, QStringLiteral("ImagenLogoOrquesta"), 1860, 3900, 1500, 1388,
                   QStringLiteral(":/pictures/logo.png"));
    }

    auto* text = new QTextEdit(root);
    text->setObjectName(page_.textBox);
    text->setReadOnly(true);
    text->setFont(programFont(9));
    QPalette pal = text->palette();
    // A text edit fills its viewport with Base, so setting Window would not colour it.
    pal.setColor(QPalette::Base, vbColor(PanelGrey));
    pal.setColor(QPalette::Text, vbColor(0x000000));
    text->setPalette(pal);
    text->setHtml(resourceText(page_.text));
    placeTw(text, page_.textPlace.left(), page_.textPlace.top(), page_.textPlace.width(),
            page_.textPlace.height());

    // The caption fits exactly between the buttons: Previous ends at 7260 + 900 = 8160, and Next
    // starts at 8160 + 705 = 8865.
    LabelLook pageLook;
    pageLook.fore = 0xFFFFFF;
    addLabel(root, QStringLiteral("LabPagina"), page_.pageCaption, 8160, 7590, 705, 240, pageLook,
             QStringLiteral("Página"));
    // 0 means no neighbour; without this test a click would ask for window 0, the start-up window.
    if (page_.previous) {
        auto* b = addButton(root, QStringLiteral("BtnAnterior"), QStringLiteral("<<"),
                            QStringLiteral("Previous"), 7260);
        connect(b, &QPushButton::clicked, this,
                [this] { ctx.navigator().run([this] { BtnAnterior_Click(); }); });
    }
    if (page_.next) {
        auto* b = addButton(root, QStringLiteral("BtnSiguiente"), QStringLiteral(">>"),
                            QStringLiteral("Next"), 8865);
        connect(b, &QPushButton::clicked, this,
                [this] { ctx.navigator().run([this] { BtnSiguiente_Click(); }); });
    }
    addSignature(root, (Width - 1200) / 2, PanelGrey);
}

void FormAyuda::Form_Load() {
    // remembered points at a number in FormSolapas that the pages of a chapter share, so it holds
    // the one loaded last. It is null for the chapters of a single page.
    if (page_.remembered) ctx.formSolapas().*page_.remembered = number();
}

void FormAyuda::BtnAnterior_Click() {
    ctx.navigator().open(page_.previous);
}

void FormAyuda::BtnSiguiente_Click() {
    ctx.navigator().open(page_.next);
}
