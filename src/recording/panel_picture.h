#pragma once

// The picture of a Recording window's link panel: a 1935 x 1935 twip picture in a 1995-twip bordered
// square, showing the linked record's picture fitted by the picture loader and centred in the box, or the
// kind's placeholder (a hidden copy of it, ImagenTonta<Kind>, lies beside it).
//
//   PanelPicture::build(...)      the picture control, its placeholder and the bordered square
//   PanelPicture::show(path)      the placement rule: the path goes into the window's DialogoImagen and the
//                                 picture loader fits the file, last in the step (platform/pictures_last.h);
//                                 when it loads, the picture is centred in the box, otherwise DialogoImagen
//                                 becomes "" and the placeholder fills the box; either way the picture is
//                                 made visible
//   PanelPicture::showPlaceholder()  the placeholder at the box's place, 1935 x 1935, made visible; a read of
//                                 the panel's picture a step put off is dropped
//   PanelPicture::clear()            no picture: DialogoImagen becomes "" and the placeholder is shown

#include <QString>

class AppContext;
class PanelHost;
class PictureBox;
class QWidget;

class PanelPicture {
  public:
    static constexpr int Side = 1935;

    PanelPicture(AppContext& ctx, PanelHost& host) : ctx_(ctx), host_(host) {}

    // The picture at (designLeft, top) until the first placement puts it at (boxLeft, top).
    void build(QWidget* root, const QString& name, const QString& placeholderName, const QString& table,
               double designLeft, double boxLeft, double boxTop, const QString& toolTip);

    void show(const QString& path);
    void showPlaceholder();
    void clear();

    PictureBox* Imagen = nullptr;
    PictureBox* ImagenTonta = nullptr;

  private:
    void read(const QString& path);
    void placeholder();

    AppContext& ctx_;
    PanelHost& host_;
    double boxLeft_ = 0, boxTop_ = 0;
};
