#pragma once

#include <QString>

class PictureBox;

// The picture loader CargaImagen, shared by every window that shows a record's picture and by the printed
// lists: loads the file named by FileName into Imagen, hidden, sized to fit AltoMax x AnchoMax twips with
// its proportions kept. When it cannot, FileName becomes "". The picture is decoded at the size it is
// shown, detail times the screen's pixels (a printout asks for more); files are read by the guarded reader
// (picture_file.h).
void CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail = 1);
