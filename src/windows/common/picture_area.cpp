#include "picture_area.h"

#include "fields.h"

#include "core/app_context.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "platform/platform.h"
#include "platform/units.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int PictureBoxSize = 3000; // the box handed to CargaImagen
constexpr double NameHeight = 405;
} // namespace

PictureArea::PictureArea(QWidget* parent, AppContext& ctx, const QImage& placeholder)
    : QObject(parent), ctx_(ctx) {
    ImagenTonta = new PictureBox(parent);
    ImagenTonta->setObjectName("ImagenTonta");
    ImagenTonta->Stretch = true;
    ImagenTonta->moveTw(7080, 4800);
    ImagenTonta->setSizeTw(3060, 3060);
    ImagenTonta->setPicture(placeholder);
    ImagenTonta->hide();

    Imagen = new PictureBox(parent);
    Imagen->setObjectName("Imagen");
    Imagen->setToolTip(QStringLiteral("Change Image from the Record (Double Click)"));
    Imagen->Stretch = true;
    // Its double-click chooses the picture: the keyboard chooses it with Space or Return.
    Imagen->setActsAsButton(true);

    LabNombre = new Label(parent);
    LabNombre->setObjectName("LabNombre");
    LabNombre->setTextFormat(Qt::PlainText);
    LabNombre->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabNombre->setWordWrap(true);
    LabNombre->setFont(programFont(6.75));

    BtnImagenEliminar = new QPushButton(QStringLiteral("Remove"), parent);
    BtnImagenEliminar->setObjectName("BtnImagenEliminar");
    BtnImagenEliminar->setToolTip(QStringLiteral("Remove Image from the Record"));
    BtnImagenEliminar->setFont(programFont(6.75));

    placeholderState();
    placeUnder();
    BtnImagenEliminar->hide();
}

void PictureArea::placeholderState() {
    Imagen->Stretch = true;
    Imagen->setPicture(ImagenTonta->picture());
    Imagen->moveTw(BoxLeft, BoxTop);
    Imagen->setSizeTw(BoxSide, BoxSide);
    Fields::setForeColor(LabNombre, Fields::LightGrey);
    shown_ = false;
}

void PictureArea::pictureState() {
    centre();
    Fields::setForeColor(LabNombre, 0x000000);
    shown_ = true;
}

void PictureArea::centre() {
    Imagen->moveTw((BoxSide - Imagen->WidthTw) / 2 + BoxLeft, (BoxSide - Imagen->HeightTw) / 2 + BoxTop);
}

void PictureArea::placeUnder() {
    labNombreTop = Imagen->TopTw + Imagen->HeightTw + 25;
    removeTop = Imagen->TopTw + Imagen->HeightTw - RemoveHeight - 90;
    placeTw(LabNombre, BoxLeft, labNombreTop, BoxSide, NameHeight);
    placeTw(BtnImagenEliminar, RemoveLeft, removeTop, RemoveWidth, RemoveHeight);
    LabNombre->raise();
    BtnImagenEliminar->raise();
}

void PictureArea::showStored(const QString& path) {
    // The path stays with the record, whether its file loads or not, until the user removes or replaces it;
    // the Remove button shows while there is one.
    FileName = path;
    BtnImagenEliminar->setVisible(!path.isEmpty());
    if (path.isEmpty()) {
        PicturesLast::drop(Imagen);
        showPlaceholder();
        return;
    }
    PicturesLast::read(Imagen, [this, path] { readStored(path); });
}

void PictureArea::readStored(const QString& path) {
    // The picture keeps the focus while it is hidden to load.
    const KeptFocus keep(Imagen);
    QString file = path;
    ctx_.module1.CargaImagen(*Imagen, file, PictureBoxSize, PictureBoxSize);
    if (file.isEmpty()) {
        showPlaceholder();
        return;
    }
    pictureState();
    placeUnder();
    Imagen->show();
}

void PictureArea::showPlaceholder() {
    placeholderState();
    placeUnder();
    Imagen->show();
}

bool PictureArea::choose() {
    QString name = FileName;
    const FormBasesDatos& f = ctx_.formBasesDatos;
    if (!ctx_.platform.chooseFile(name, f.EtiInsertarImagen, f.EtiFormatoImagen)) return false;
    // The picture chosen is the one shown, not that of the record a step put off.
    PicturesLast::drop(Imagen);
    FileName = name;
    // The dialog gave the focus back to the picture, which keeps it while it is hidden to load.
    const KeptFocus keep(Imagen);
    ctx_.module1.CargaImagen(*Imagen, FileName, PictureBoxSize, PictureBoxSize);
    if (!FileName.isEmpty()) {
        pictureState();
        BtnImagenEliminar->show();
    } else {
        placeholderState();
        BtnImagenEliminar->hide();
    }
    placeUnder();
    Imagen->show();
    return true;
}

void PictureArea::remove() {
    PicturesLast::drop(Imagen);
    placeholderState();
    placeUnder();
    BtnImagenEliminar->hide();
    FileName.clear();
}

void PictureArea::setDisplayName(const QString& text) {
    LabNombre->setText(text);
    LabNombre->setToolTip(text);
}
