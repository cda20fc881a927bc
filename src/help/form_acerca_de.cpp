/*
 * Lays out the About window: a grey panel with a raised edge, on it a sunken frame with the logo
 * and the product lines, and the signature below the frame.
 */
#include "form_acerca_de.h"

#include "face.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "resources.h"

FormAcercaDe::FormAcercaDe(AppContext& c) : AppWindow(c, 68, QStringLiteral("FormAcercaDe")) {}

void FormAcercaDe::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(0x8000000F)));
    addPanel(root, QStringLiteral("Shape1"), 90, 90, Width - 90, Height - 195, 0xC0C0C0);
    addRaisedEdge(root, Width, Height);

    auto* frame = addPanel(root, QStringLiteral("Frame1"), 4170, 450, 3270, 7200, 0xC0C0C0);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);

    // Places from here to the product lines are relative to the frame, not the window: 135 + 3000
    // leaves 135 free on the right of its 3270.
    auto* logo = addPicture(frame, QStringLiteral("ImagenLogoAcercade"), 135, 900, 3000, 2775,
                            QStringLiteral(":/pictures/logo.png"));
    logo->setProperty("Index", 1); // element 1 of its control array
    addProductLines(frame, {QStringLiteral("Label5"), 135, 4050, 3000},
                    {QStringLiteral("Label11"), 135, 4530, 3000},
                    {QStringLiteral("Label10"), 135, 4830, 3000});

    addSignature(root, (Width - 1200) / 2, 0xC0C0C0);
}
