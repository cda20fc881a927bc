#include "recording_design.h"

#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/show/show_widgets.h"

#include <QFrame>

namespace {

// A black frame around a text area (transparent inside).
void blackFrame(QWidget* parent, TwRect r) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeTw(frame, r.left, r.top, r.width, r.height);
}

} // namespace

namespace RecordingDesign {

void buildDecoration(QWidget* root) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    shape->setObjectName(QStringLiteral("Shape1"));
    Fields::setBackColor(shape, Fields::Grey);
    placeTw(shape, 90, 90, 10155, 7935);
    // The three-dimensional edge along the window's border.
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

    // The text areas of the Work and the Format, and the lines that join the panels.
    blackFrame(root, {4770, 90, 5040, 2220});
    blackFrame(root, {8040, 5820, 1995, 2055});
    navyLine(root, 2460, 1357, 2610, 1357);
    navyLine(root, 4747, 2355, 4747, 2670);
    navyLine(root, 6892, 2355, 6892, 2430);
    navyLine(root, 7890, 3667, 8040, 3667);
    navyLine(root, 6892, 4665, 6892, 4740);
    navyLine(root, 4747, 4665, 4747, 4710);

    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {2775, 7890, 1200, 180},
              Qt::AlignHCenter, 6.75, Fields::Navy);
}

NotesBox* buildNotes(QWidget* root) {
    makeLabel(root, QStringLiteral("Label23"), QStringLiteral("Notes"), {3540, 5655, 2190, 195},
              Qt::AlignHCenter, 6.75, Fields::Navy);
    NotesBox* notes = Fields::makeNotesBox(root, QStringLiteral("TxtNotas"));
    notes->setFont(programFont(6.75));
    notes->maxChars = Kinds::column(QStringLiteral("Grabacion"), QStringLiteral("Notas")).maxLength;
    placeTw(notes, 3570, 5865, 2160, 735);
    return notes;
}

} // namespace RecordingDesign
