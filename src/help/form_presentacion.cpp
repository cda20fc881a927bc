#include "form_presentacion.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "face.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "resources.h"

#include <QCursor>
#include <QPixmap>

FormPresentacion::FormPresentacion(AppContext& c)
    : AppWindow(c, 0, QStringLiteral("FormPresentacion"), 11610, 8130) {}

void FormPresentacion::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(0x8000000F)));
    addPanel(root, QStringLiteral("Shape1"), 90, 90, Width - 90, Height - 195, 0xC0C0C0);
    addRaisedEdge(root, Width, Height);

    auto* logo = new PictureBox(root);
    logo->setObjectName(QStringLiteral("ImagenLogoOrquesta"));
    logo->Stretch = true;
    logo->moveTw(780, 210);
    logo->setSizeTw(1200, 1110);
    logo->setPicture(resourcePicture(QStringLiteral(":/pictures/logo.png")));

    LabelLook name;
    name.points = 11.25;
    name.bold = true;
    name.fore = 0x800000;
    addLabel(root, QStringLiteral("Label4"), QStringLiteral("Tavorindela"), 2400, 300, 6810, 360, name);
    LabelLook version;
    version.bold = true;
    version.back = 0xC0C0C0;
    addLabel(root, QStringLiteral("Label6"), QStringLiteral("Version VQ-1.01/EN"), 4305, 720, 3000, 240,
             version);
    LabelLook english;
    english.points = 6.75;
    english.back = 0xC0C0C0;
    addLabel(root, QStringLiteral("Label9"), QStringLiteral("English Version"), 4305, 1020, 3000, 210,
             english);

    auto* picture = new PictureBox(root);
    picture->setObjectName(QStringLiteral("ImagenOrquesta"));
    picture->Stretch = true;
    picture->moveTw(780, 1380);
    picture->setSizeTw(10050, 6450);
    picture->setPicture(resourcePicture(QStringLiteral(":/pictures/startup.png")));

    // Transparent, over the whole picture: wherever the user clicks on it, the program continues.
    auto* go = new ClickLabel(root);
    go->setObjectName(QStringLiteral("LabContinuar"));
    go->setToolTip(QStringLiteral("     Enter     "));
    go->setCursor(
        QCursor(QPixmap::fromImage(resourcePicture(QStringLiteral(":/pictures/cursor.png"))), 2, 2));
    placeTw(go, 780, 1380, 10050, 6450);
    connect(go, &ClickLabel::clicked, this, &FormPresentacion::LabContinuar_Click);

    addSignature(root, (Width - 1200) / 2, 0xC0C0C0);
}

void FormPresentacion::LabContinuar_Click() {
    FormSolapas& strip = ctx.formSolapas();
    strip.OcultarFormulario(); // this window: nothing of it is used below
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
}
