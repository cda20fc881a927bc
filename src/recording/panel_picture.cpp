/*
 * Places one panel's picture or its placeholder in a fixed square box. show() may put the file
 * read off, while clear() and showPlaceholder() cancel a waiting read. The file name travels
 * through the host's DialogoImagen, which the window's panels share.
 */
#include "panel_picture.h"

#include "panel_host.h"

#include "core/app_context.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"

#include <QFrame>

namespace {
constexpr double Border = 30; // the bordered square lies 30 twips around the picture
}

void PanelPicture::build(QWidget* root, const QString& name, const QString& placeholderName,
                         const QString& table, double designLeft, double boxLeft, double boxTop,
                         const QString& toolTip) {
    boxLeft_ = boxLeft;
    boxTop_ = boxTop;
    auto* square = new QFrame(root);
    square->setFrameShape(QFrame::Box);
    square->setLineWidth(1);
    Fields::setBackColor(square, Fields::Grey);
    // The square is 1935 + 2 * 30 = 1995 twips wide.
    placeTw(square, boxLeft - Border, boxTop - Border, Side + 2 * Border, Side + 2 * Border);

    ImagenTonta = new PictureBox(root);
    ImagenTonta->setObjectName(placeholderName);
    ImagenTonta->Stretch = true;
    ImagenTonta->moveTw(boxLeft, boxTop);
    ImagenTonta->setSizeTw(Side, Side);
    ImagenTonta->setPicture(placeholderPicture(table));
    ImagenTonta->hide();

    Imagen = new PictureBox(root);
    Imagen->setObjectName(name);
    Imagen->setToolTip(toolTip);
    Imagen->Stretch = true;
    Imagen->moveTw(designLeft, boxTop);
    Imagen->setSizeTw(Side, Side);
    Imagen->setPicture(ImagenTonta->picture());
}

void PanelPicture::show(const QString& path) {
    if (path.isEmpty()) {
        clear();
        return;
    }
    host_.DialogoImagen() = path;
    PicturesLast::read(Imagen, [this, path] { read(path); });
}

void PanelPicture::read(const QString& path) {
    QString& fileName = host_.DialogoImagen();
    // Written again because another panel may have put its own path there between show() and a
    // postponed read.
    fileName = path;
    // The picture keeps the focus while it is hidden to load.
    const KeptFocus keep(Imagen);
    ctx_.module1.CargaImagen(*Imagen, fileName, Side, Side);
    // An empty name after the call is the loader's sign of failure. The read is already running,
    // so placeholder() is called without dropping it.
    if (fileName.isEmpty()) {
        placeholder();
        return;
    }
    // Centres the fitted picture: one 1935 wide and 1035 high stays at the box's left and moves
    // down (1935 - 1035) / 2 = 450 twips.
    Imagen->moveTw((Side - Imagen->WidthTw) / 2 + boxLeft_, (Side - Imagen->HeightTw) / 2 + boxTop_);
    Imagen->show();
}

void PanelPicture::clear() {
    host_.DialogoImagen().clear();
    showPlaceholder();
}

void PanelPicture::showPlaceholder() {
    // Without this, a postponed read could later cover the placeholder with the earlier record's
    // picture.
    PicturesLast::drop(Imagen);
    placeholder();
}

// Restores size and place too, since a fitted picture may have left the control smaller and off
// the box's corner.
void PanelPicture::placeholder() {
    Imagen->Stretch = true;
    Imagen->setPicture(ImagenTonta->picture());
    Imagen->moveTw(boxLeft_, boxTop_);
    Imagen->setSizeTw(Side, Side);
    Imagen->show();
}
