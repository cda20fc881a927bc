#pragma once

// The rules the Add and Show - Edit windows share when a record is saved.
//
//   anyBlank(boxes)            whether any of the identifier boxes is blank: the identifier check of the
//                              kinds without steps of their own
//   refuseMissingIdentifier(ctx, missing, identifiers, clear)
//                              when missing, says MensaIntroducirIDentificador, empties the blank
//                              identifier boxes when the kind's design clears them, and returns true
//   numbersReady(boxes, zeroed) the numeric-box rule of Save and Accept: an empty box is written as "0"
//                              (it is set so and listed in zeroed); a box holding something else than a
//                              number ends the save without a message: the boxes zeroed so far are given
//                              back empty, and the result is false
//   emptyAgain(zeroed)         gives the boxes set to "0" back empty, as the user left them
//   value(kind, box, notes, pictureFile)
//                              the value a field writes by its role: a number as its decimal text ("0"
//                              when empty), the notes as stored, the picture's path, the box's text
//   takeWriterError(ctx)       after a writer or remover call: false when it went well; otherwise its
//                              error is reported, ErrorBaseDatos cleared, and the result is true
//   write(ctx, group, ...)     GuardarRegistro1 or GuardarRegistro2, by the kind's group
//   remove(ctx, group, index)  EliminarRegistro1 or EliminarRegistro2, by the kind's group

#include "core/module1.h"
#include "data/kinds.h"

#include <QString>
#include <vector>

class AppContext;
class NotesBox;
class TextBox;

namespace RecordRules {

bool anyBlank(const std::vector<TextBox*>& boxes);
bool refuseMissingIdentifier(AppContext& ctx, bool missing, const std::vector<TextBox*>& identifiers,
                             bool clear);
bool numbersReady(const std::vector<TextBox*>& boxes, std::vector<TextBox*>& zeroed);
void emptyAgain(const std::vector<TextBox*>& zeroed);
QString value(ValueKind kind, const TextBox* box, const NotesBox* notes, const QString& pictureFile);

bool takeWriterError(AppContext& ctx);

void write(AppContext& ctx, int group, int dataIndex, int NumCampos, int Modo, const TablaCampos& Campos);
void remove(AppContext& ctx, int group, int dataIndex);

} // namespace RecordRules
