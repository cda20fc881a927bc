#pragma once

// The cell rules of the List - Print grids: how a field's stored text becomes the text of its cell.
//
//   yearCell(text)               empty when the text's numeric value is 0 (a stored 0, an empty text, a
//                                text without a leading number), else the text as stored
//   movementsCell(names, times)  a Work's movements, one line per movement in stored order, separated
//                                by single carriage returns: the name, three blanks, and the duration as
//                                hours:minutes:seconds without leading zeros ("Allegro   0:5:7"). names is
//                                the "#"-terminated list of movement names, times the list of durations
//                                in seconds in the same form. A list that starts with "#" gives an empty
//                                cell; characters after the last "#" form no line; a durations list
//                                shorter than the names gives 0:0:0 to the movements without a duration
//   movements(names, times)      the decoding behind movementsCell: each movement's name with its
//                                duration split into hours, minutes and seconds
//   splitSeconds(t)              hours, minutes and seconds of t whole seconds (t >= 0)
//   totalTimeCell(text)          a Work's total time in seconds as hh:mm:ss, each part at least two
//                                digits ("00:15:07", "100:00:00"); 0, an empty text or no number give
//                                "00:00:00"
//   Grid                         the grid's rules for listedText (data/kinds.h): the cells above, every
//                                other text as stored

#include "data/kinds.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace ListCells {

struct Duration {
    std::int64_t hours, minutes, seconds;
};
struct Movement {
    QString name;
    Duration duration;
};

Duration splitSeconds(std::int64_t t);
std::vector<Movement> movements(const QString& names, const QString& times);

QString yearCell(const QString& text);
QString movementsCell(const QString& names, const QString& times);
QString totalTimeCell(const QString& text);

extern const ListedTextRules Grid;

} // namespace ListCells
