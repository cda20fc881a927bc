/*
 * Draws the fixed parts of the Recording windows on the given root, with every place in twips. The
 * ground is built first because later child widgets stack over earlier ones. The notes box is
 * returned so that the window can fill and read it.
 */
#include "recording_design.h"

#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/backdrop.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QFrame>

namespace {

// A black frame around a text area (transparent inside).
void blackFrame(QWidget* parent, TwRect r) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    // Clicks inside the frame reach the controls beneath it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeTw(frame, r.left, r.top, r.width, r.height);
}

} // namespace

namespace RecordingDesign {

void buildDecoration(QWidget* root) {
    Backdrop::build(root);

    // The text areas of the Work and the Format, and the lines that join the panels.
    blackFrame(root, {4770, 90, 5040, 2220});
    blackFrame(root, {8040, 5820, 1995, 2055});
    // Each line is given by its two end points: equal heights make it horizontal, here 150 twips
    // from 2460 to 2610, and equal lefts make it vertical.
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
    // The limit comes from the column's definition, so the box follows it.
    notes->maxChars = Kinds::column(QStringLiteral("Grabacion"), QStringLiteral("Notas")).maxLength;
    placeTw(notes, 3570, 5865, 2160, 735);
    return notes;
}

} // namespace RecordingDesign
