#pragma once

#include <QImage>
#include <QString>

// The program's own pictures and help texts, compiled into it.

// A picture by its resource path, such as ":/pictures/logo.png"; a null image when there is none.
QImage resourcePicture(const QString& path);
// A text by its resource path, such as ":/help/general.html"; "" when there is none.
QString resourceText(const QString& path);
