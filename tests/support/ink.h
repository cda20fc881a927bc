#pragma once

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <utility>

// The columns of an area of an image where something other than the background is drawn, first and last,
// in the image's columns; -1, -1 when nothing is.
inline std::pair<int, int> inkColumns(const QImage& image, const QRect& area, QRgb background) {
    const QRect inside = area & image.rect();
    int first = -1, last = -1;
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The same for the whole of a widget, on its background colour.
inline std::pair<int, int> inkColumns(QWidget& w) {
    const QImage image = w.grab().toImage();
    return inkColumns(image, image.rect(), w.palette().color(w.backgroundRole()).rgb());
}

// The rows of an area of an image where something other than the background is drawn, first and last; -1, -1
// when nothing is.
inline std::pair<int, int> inkRows(const QImage& image, const QRect& area, QRgb background) {
    const QRect inside = area & image.rect();
    int first = -1, last = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The same for the whole of a widget, on its background colour.
inline std::pair<int, int> inkRows(QWidget& w) {
    const QImage image = w.grab().toImage();
    return inkRows(image, image.rect(), w.palette().color(w.backgroundRole()).rgb());
}
