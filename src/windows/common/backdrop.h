#pragma once

// The backdrop the record windows share, built first so that every other control lies over it: the
// window's face colour, the grey area inside its edge (Shape1, or the name the window gives it), the
// three-dimensional edge along the window's border, and the faint background picture of the entry area
// (ImagenFondo), on which clicks do nothing.

#include <QRect>
#include <QString>

class QWidget;

namespace Backdrop {

void build(QWidget* root, const QString& faceName = QStringLiteral("Shape1"));
bool isBackdrop(const QWidget* w);
// Where a control of the window is in the way of another, in its own coordinates: all of it, but a caption's
// text alone (the rest of a caption is backdrop).
QRect inkArea(const QWidget* w);
// The pixels free to the right of a place of a control of the window (in its container's coordinates):
// room inside the window over the backdrop alone, clear of every other control, shown or not. A panel the
// place already lies on stands in no one's way; its own controls do.
int roomRightOf(const QWidget* control, const QRect& place);

} // namespace Backdrop
