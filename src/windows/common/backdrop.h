#pragma once

// The backdrop the record windows share, built first so that every other control lies over it:
//   windowFace(root)        the window's face colour and the grey area inside its edge (Shape1)
//   backgroundBox(root)     the faint background picture of the entry area (ImagenFondo); clicks on it
//                           do nothing

class PictureBox;
class QWidget;

namespace Backdrop {

void windowFace(QWidget* root);
PictureBox* backgroundBox(QWidget* root);

} // namespace Backdrop
