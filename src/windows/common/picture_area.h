#pragma once

// The picture area of the record windows (Add and Show - Edit families): the 3000 x 3000 twip box at
// (240, 240) that shows the record's picture, fitted by CargaImagen and centred, or the kind's
// placeholder; the display name LabNombre 25 twips under the picture; the Remove button
// BtnImagenEliminar 90 twips inside the picture's bottom edge; and the path of the picture shown
// (FileName, the windows' DialogoImagen.FileName).
//
//   PictureArea(parent, ctx, placeholder)   creates Imagen, ImagenTonta (hidden), LabNombre and
//                                           BtnImagenEliminar on parent, in the placeholder state
//   showStored(path)     a load procedure's step: shows the picture of a kept or stored path, read last in
//                        the step (platform/pictures_last.h). The path is FileName at once, and the Remove
//                        button shows while there is one; a path whose file does not load as a picture is
//                        kept in FileName all the same (only the user removes or replaces it) while the
//                        placeholder shows.
//   choose()             Imagen_DblClick: the picture dialog through the platform seam ("Insert Image" and
//                        the message table's filter), starting at FileName. Cancel changes nothing and
//                        returns false; otherwise the chosen file is loaded and fitted, or, when it is not
//                        a picture, the placeholder shows and FileName is "". Returns true when FileName
//                        may have changed (the caller copies it into its pending input).
//   remove()             BtnImagenEliminar_Click: placeholder state, FileName "". Like choose(), it drops the
//                        read of a stored picture a step put off.
//   setDisplayName(text) LabNombre's caption, and its tool tip the same text.
//   hasPicture()         whether a picture of the user's is shown.
//   placeUnder()         LabNombre and BtnImagenEliminar placed from Imagen's place and size.
// Positions in twips are kept unrounded in labNombreTop and removeTop (Imagen keeps its own in
// LeftTw, TopTw, WidthTw, HeightTw).

#include <QImage>
#include <QObject>
#include <QString>

class AppContext;
class PictureBox;
class QLabel;
class QPushButton;
class QWidget;

class PictureArea : public QObject {
    Q_OBJECT
  public:
    static constexpr double BoxLeft = 240, BoxTop = 240, BoxSide = 3000;
    static constexpr double RemoveLeft = 1125, RemoveWidth = 1215, RemoveHeight = 210;

    PictureArea(QWidget* parent, AppContext& ctx, const QImage& placeholder);

    PictureBox* Imagen = nullptr;
    PictureBox* ImagenTonta = nullptr;
    QLabel* LabNombre = nullptr;
    QPushButton* BtnImagenEliminar = nullptr;

    QString FileName; // DialogoImagen.FileName
    double labNombreTop = BoxTop + BoxSide + 25;
    double removeTop = BoxTop + BoxSide - RemoveHeight - 90;

    void showStored(const QString& path);
    bool choose();
    void remove();
    void setDisplayName(const QString& text);
    bool hasPicture() const { return shown_; }
    void placeUnder();

  private:
    void readStored(const QString& path);
    void showPlaceholder();
    void placeholderState();
    void pictureState();
    void centre();

    AppContext& ctx_;
    bool shown_ = false;
};
