#pragma once

#include <QImage>
#include <QString>

// The pictures of the Show - Edit windows: each kind's placeholder (200 x 200 pixels), shown while a
// record has no picture that loads, and the background behind the field area (450 x 363 pixels).
namespace ShowPictures {
QImage placeholder(const QString& table);
QImage background();
} // namespace ShowPictures
