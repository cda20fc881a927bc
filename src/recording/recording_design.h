#pragma once

// What the Recording Add and Show - Edit windows draw alike around their six panels: the grey ground,
// the background picture, the three-dimensional edge, the black frames of the Work's and the Format's
// text areas, the navy lines that join the panels, the caption "- Tavorindela -", and the notes box
// TxtNotas with its caption.

class NotesBox;
class QWidget;

namespace RecordingDesign {
void buildDecoration(QWidget* root);
NotesBox* buildNotes(QWidget* root);
} // namespace RecordingDesign
