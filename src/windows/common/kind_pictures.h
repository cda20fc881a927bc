#pragma once

// The pictures of the record windows' designs, drawn by the program itself.
//   placeholderPicture(table)  the kind's default picture, 200 x 200 pixels: a pair of beamed eighth
//                              notes in white on the windows' grey, with the kind's initial in navy in
//                              the top left corner and its abbreviation under it (one per kind)
//   backgroundPicture()        the faint background of the entry area (ImagenFondo), 450 x 363 pixels:
//                              the same watermark as the Report's (a treble clef and notes on a stave)

#include <QImage>
#include <QString>

QImage placeholderPicture(const QString& table);
QImage backgroundPicture();
