#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class PictureBox;
namespace PictureFile {
class Stop;
}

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

// The loader's fit: the size in twips a picture of natural pixels takes in a box of maxHeight x maxWidth
// twips (CargaImagen's AltoMax x AnchoMax), its proportions kept (one at least as wide as high gets maxWidth
// as width, a taller one maxHeight as height; a pixel counts 15 twips), reckoned in 64 bits. None for an
// empty picture.
std::optional<QSizeF> fitPicture(QSize natural, int maxHeight, int maxWidth);

// A picture as CargaImagen reads it for its box: decoded at the size it is shown, and the size in twips it
// takes in the box.
struct ScaledPicture {
    QImage image;
    QSizeF sizeTw;
};

// CargaImagen's read of the picture at path for a box of maxHeight x maxWidth twips, on any thread (it
// touches no widget): none when it cannot be shown. whileReading and stop as PictureFile::read takes them.
std::optional<ScaledPicture> scaledPicture(const QString& path, int maxHeight, int maxWidth, double detail,
                                           const std::function<void()>& whileReading = {},
                                           const PictureFile::Stop* stop = nullptr);

// What CargaImagen does with the picture it read of the file FileName (none: it could not be shown): loads
// it into Imagen, hidden, or empties FileName.
void loadScaled(PictureBox& Imagen, QString& FileName, const std::optional<ScaledPicture>& picture);
