#include "form_presentacion.h"

#include "core/app_context.h"
#include "core/navigator.h"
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

    addPicture(root, QStringLiteral("ImagenLogoOrquesta"), 780, 210, 1200, 1110,
               QStringLiteral(":/pictures/logo.png"));
    addProductLines(root, {QStringLiteral("Label4"), 2400, 300, 6810},
                    {QStringLiteral("Label6"), 4305, 720, 3000}, {QStringLiteral("Label9"), 4305, 1020, 3000},
                    0xC0C0C0);
    addPicture(root, QStringLiteral("ImagenOrquesta"), 780, 1380, 10050, 6450,
               QStringLiteral(":/pictures/startup.png"));

    // Transparent, over the whole picture: wherever the user clicks on it, the program continues.
    auto* go = new ClickLabel(root);
    go->setObjectName(QStringLiteral("LabContinuar"));
    go->setToolTip(QStringLiteral("     Enter     "));
    // The window's one stop: Return (as its tool tip says) or Space continue, as a click does.
    go->setFocusPolicy(Qt::TabFocus);
    go->setCursor(
        QCursor(QPixmap::fromImage(resourcePicture(QStringLiteral(":/pictures/cursor.png"))), 2, 2));
    placeTw(go, 780, 1380, 10050, 6450);
    // Continuing closes this window: it does so once the handler has returned.
    connect(go, &ClickLabel::clicked, this,
            [this] { ctx.navigator().run([this] { LabContinuar_Click(); }); });

    addSignature(root, (Width - 1200) / 2, 0xC0C0C0);
}

void FormPresentacion::LabContinuar_Click() {
    ctx.navigator().open(FirstWindow);
}
