#pragma once

// The backdrop the record windows share, built first so that every other control lies over it: the
// window's face colour, the grey area inside its edge (Shape1, or the name the window gives it), the
// three-dimensional edge along the window's border, and the faint background picture of the entry area
// (ImagenFondo), on which clicks do nothing.

#include <QString>

class QWidget;

namespace Backdrop {

void build(QWidget* root, const QString& faceName = QStringLiteral("Shape1"));

} // namespace Backdrop
