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

    auto* logo = new PictureBox(frame);
    logo->setObjectName(QStringLiteral("ImagenLogoAcercade"));
    logo->setProperty("Index", 1); // element 1 of its control array
    logo->Stretch = true;
    logo->moveTw(135, 900);
    logo->setSizeTw(3000, 2775);
    logo->setPicture(resourcePicture(QStringLiteral(":/pictures/logo.png")));

    LabelLook name;
    name.points = 11.25;
    name.bold = true;
    name.fore = 0x800000;
    addLabel(frame, QStringLiteral("Label5"), QStringLiteral("Tavorindela"), 135, 4050, 3000, 360, name);
    LabelLook version;
    version.bold = true;
    addLabel(frame, QStringLiteral("Label11"), QStringLiteral("Version VQ-1.01/EN"), 135, 4530, 3000, 240,
             version);
    LabelLook english;
    english.points = 6.75;
    addLabel(frame, QStringLiteral("Label10"), QStringLiteral("English Version"), 135, 4830, 3000, 210,
             english);

    addSignature(root, (Width - 1200) / 2, 0xC0C0C0);
}
