#pragma once

#include "data/kinds.h"

#include <QString>

// The pieces of a printed record line. Each chosen field adds "  " & value & "  /", or "  -  /"
// when it has no value.
namespace PrintedFields {

// A text field: no value when empty. Printed exactly as stored.
QString textPiece(const QString& text);
// A year, a century or a count: no value when the number the text begins with is 0.
QString numberPiece(const QString& text);

// A Work's movements: each name with its duration as h:m:s, joined by " * " ("Allegro  0:7:5 *
// Adagio  0:10:12"). Movimientos holds the names, each followed by "#" ("#" alone or a first "#":
// no movement); TiempoMovimientos the durations in seconds, each followed by "#". A name without
// a duration left shows 0:0:0; a name after the last "#" is not printed. Raises PrintError 6
// (overflow) for a duration whose hours pass the 32-bit range in seconds.
QString movementsPiece(const QString& Movimientos, const QString& TiempoMovimientos);
// A Work's total time in seconds as hh:mm:ss (hours may have more digits); none when 0.
QString totalTimePiece(const QString& TiempoTotal);

// The rules for listedText (data/kinds.h): each field by its value kind (a Number without value when 0),
// the movements and the total time by their own pieces.
extern const ListedTextRules Pieces;

} // namespace PrintedFields
