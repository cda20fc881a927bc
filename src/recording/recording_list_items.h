#pragma once

// The 34 items of the Recording List - Print window's field list, and what a Recording row shows for
// them once its links are looked up (recording_links.h): the cells of its grid row and its printed line.
//
// Each item names the linked kind's column it shows; its group prefix tells where the value comes from:
// "COM" the Composer, "WOR" the Work, "ORC" the orchestras, "CON" the conductors, "PER" the performers,
// "FOR" the Format, "REC" the Recording's own notes. Item 33, "FOR Image", is the Format's picture: a
// thumbnail beside the row, or a picture beside the printed line; it makes no column and no cell.
//
//   groupsFor(chosen)          the link groups the chosen items need
//   listCells(links, chosen)   one cell per chosen item among 0 to 32, in item order: a text as stored,
//                              the dates (items 2, 3, 11, 12) empty when their value is 0, the movements
//                              one per line ("Allegro   0:7:5"), the total time as hh:mm:ss ("00:00:00"
//                              without a Work); a member item holds the value of every member, one per
//                              line in the order of the relation rows (carriage returns), empty without
//                              members
//   printedLine(n, links, chosen)  " n- /" and then one piece per chosen field: "  value  /", or
//                              "  -  /" without a value. The conductors make one piece for "CON Name" and
//                              "CON Surname", the performers one for their three items; the members are
//                              joined by " * ", each written from its chosen parts ("Name Surname, Ins").
//                              The movements are joined by " * " ("Allegro  0:7:5 * Adagio  0:10:42"),
//                              the total time written hh:mm:ss. Raises PrintError 6 for a duration
//                              beyond the clock.

#include "recording_links.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct ColumnDef;

namespace RecordingList {

constexpr int Count = 34;
constexpr int Notes = 32;
constexpr int Image = 33;

struct Item {
    QString title;  // "COM Name"
    unsigned group; // LinkGroup; 0 for the Recording's own notes
    QString table;  // Compositor
    QString column; // Nombre
};

const std::vector<Item>& items();
// The linked kinds' columns of the 34 items, in order.
std::vector<const ColumnDef*> columns();
QStringList titles();

unsigned groupsFor(const std::vector<bool>& chosen);
QStringList listCells(const RecordingLinks& links, const std::vector<bool>& chosen);
QString printedLine(std::int64_t number, const RecordingLinks& links, const std::vector<bool>& chosen);

} // namespace RecordingList
