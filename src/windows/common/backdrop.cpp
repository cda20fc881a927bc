#include "backdrop.h"

#include "fields.h"
#include "kind_pictures.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "widgets.h"

#include <QFrame>

namespace Backdrop {

void build(QWidget* root, const QString& faceName) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    shape->setObjectName(faceName);
    Fields::setBackColor(shape, Fields::Grey);
    placeTw(shape, 90, 90, 10155, 7935);

    navyLine(root, 15, 0, 10320, 0, 0x80000014);
    navyLine(root, 0, 0, 0, 8115, 0x80000014);
    navyLine(root, 0, 8115, 10320, 8115, 0x80000015);
    navyLine(root, 15, 8100, 10320, 8100, 0x80000010);

    auto* fondo = new PictureBox(root);
    fondo->setObjectName(QStringLiteral("ImagenFondo"));
    fondo->Stretch = true;
    fondo->moveTw(3360, 210);
    fondo->setSizeTw(6750, 5445);
    fondo->setPicture(backgroundPicture());
    fondo->ignoreClicks = true;
}

} // namespace Backdrop
