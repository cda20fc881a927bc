#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class PictureBox;

// The picture loader CargaImagen, shared by every window that shows a record's picture and by the printed
// lists: loads the file named by FileName into Imagen, hidden, sized to fit AltoMax x AnchoMax twips with
// its proportions kept. When it cannot, FileName becomes "". The picture is decoded at the size it is
// shown, detail times the screen's pixels (a printout asks for more), by the program's picture reader
// (picture_file.h). Given whileReading, it is called every few milliseconds while the read waits for the
// reader and for other decodes, so that long work can keep the windows painted meanwhile. Without it, called
// on the window's thread (a window showing a record's picture), the file is read on a thread of its own: a
// picture that takes more than a moment to decode makes it long work (long_work.h), the windows repainting
// and the input that comes meanwhile kept for after the picture is shown.
void CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail = 1,
                 const std::function<void()>& whileReading = {});

// The loader's fit: the size in twips a picture of natural pixels takes in AltoMax x AnchoMax twips, its
// proportions kept (one at least as wide as high gets AnchoMax as width, a taller one AltoMax as height;
// a pixel counts 15 twips). None for an empty picture or a size out of range.
std::optional<QSizeF> fitPicture(QSize natural, int AltoMax, int AnchoMax);
