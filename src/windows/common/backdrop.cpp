#include "backdrop.h"

#include "fields.h"
#include "kind_pictures.h"
#include "platform/controls.h"
#include "platform/units.h"

#include <QFrame>

namespace Backdrop {

void windowFace(QWidget* root) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    shape->setObjectName(QStringLiteral("Shape1"));
    Fields::setBackColor(shape, Fields::Grey);
    placeTw(shape, 90, 90, 10155, 7935);
}

PictureBox* backgroundBox(QWidget* root) {
    auto* fondo = new PictureBox(root);
    fondo->setObjectName(QStringLiteral("ImagenFondo"));
    fondo->Stretch = true;
    fondo->moveTw(3360, 210);
    fondo->setSizeTw(6750, 5445);
    fondo->setPicture(backgroundPicture());
    fondo->ignoreClicks = true;
    return fondo;
}

} // namespace Backdrop
