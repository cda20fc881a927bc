#pragma once

#include <QImage>
#include <QPalette>
#include <QWidget>
#include <utility>

// The columns of a widget where something other than its background is drawn, first and last; -1, -1
// when nothing is.
inline std::pair<int, int> inkColumns(QWidget& w) {
    const QImage image = w.grab().toImage();
    const QRgb background = w.palette().color(w.backgroundRole()).rgb();
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}
