// The computed pieces of a printed record line: a Work's movements and total time, and the rule
// that prints a dash for a field without value; and the one step that picks a listed column's rule in
// the grid and on the printed line.
#include "printing/print_surface.h"
#include "printing/printed_fields.h"
#include "support/fixture.h"
#include "windows/list/list_cells.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

using namespace PrintedFields;

TEST(PrintedFields, TextAndNumberPieces) {
    struct {
        QString text;
        QString asText, asNumber;
    } cases[] = {
        {"", "  -  /", "  -  /"},
        {"0", "  0  /", "  -  /"},
        {"1685", "  1685  /", "  1685  /"},
        {"  12x", "    12x  /", "    12x  /"}, // printed as stored, its number is 12
        {"abc", "  abc  /", "  -  /"},
        {" ", "     /", "  -  /"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textPiece(c.text), c.asText) << c.text.toStdString();
        EXPECT_EQ(numberPiece(c.text), c.asNumber) << c.text.toStdString();
    }
}

TEST(PrintedFields, Movements) {
    struct {
        QString names, times, piece;
    } cases[] = {
        {"Allegro#Adagio#", " 425# 612#", "  Allegro  0:7:5 * Adagio  0:10:12  /"},
        {"#", "#", "  -  /"},
        {"", "", "  -  /"},
        {"#Allegro#", " 10#", "  -  /"}, // a first "#" means no movement
        {"Prelude#", " 0#", "  Prelude  0:0:0  /"},
        {"A#B#C#", " 59# 60# 3600#", "  A  0:0:59 * B  0:1:0 * C  1:0:0  /"},
        {"A#Left over", " 3725#", "  A  1:2:5  /"},               // a name after the last "#" is dropped
        {"A#B#C#", " 5#", "  A  0:0:5 * B  0:0:0 * C  0:0:0  /"}, // durations missing: 0:0:0
        {"A#B#", "", "  A  0:0:0 * B  0:0:0  /"},
        {"A#", " 1x2#", "  A  0:1:42  /"}, // every other character is a 0 digit: 0102 seconds
        {"%1 %2#", " 1#", "  %1 %2  0:0:1  /"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(movementsPiece(c.names, c.times), c.piece) << c.names.toStdString();
}

TEST(PrintedFields, AMovementTooLongForTheClockIsAnOverflow) {
    try {
        movementsPiece("A#", " 2147486400#"); // 596,524 hours: more than 2,147,483,647 seconds
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.number, 6);
    }
    EXPECT_EQ(movementsPiece("A#", " 2147486399#"), "  A  596523:59:59  /");
}

TEST(PrintedFields, TotalTime) {
    struct {
        QString stored, piece;
    } cases[] = {
        {"0", "  -  /"},
        {"", "  -  /"},
        {"59", "  00:00:59  /"},
        {"3600", "  01:00:00  /"},
        {"45296", "  12:34:56  /"},
        {"360000", "  100:00:00  /"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(totalTimePiece(c.stored), c.piece) << c.stored.toStdString();
}

// The same stored texts in the List - Print grid and on the printed line: each column takes its medium's
// rule for its cell and value kind. The Work's movement count is a number listed as stored in the grid but
// printed as a number; the picture has no text in either.
TEST(ListedText, EachMediumWritesAColumnByItsRule) {
    const QHash<QString, QString> work = {{"Nombre", "Mass"},
                                          {"Fecha1", "0"},
                                          {"Fecha2", "1749"},
                                          {"Movimientos", "Kyrie#Gloria#"},
                                          {"TiempoMovimientos", "427#65#"},
                                          {"TiempoTotal", "907"},
                                          {"NumeroMovimientos", "0"},
                                          {"Notas", ""},
                                          {"Imagen", "mass.png"}};
    const auto read = [&](const QString& column) { return work.value(column); };
    struct {
        const char* column;
        QString grid, printed;
    } cases[] = {
        {"Nombre", "Mass", "  Mass  /"},
        {"Fecha1", "", "  -  /"},
        {"Fecha2", "1749", "  1749  /"},
        {"Movimientos", "Kyrie   0:7:7\rGloria   0:1:5", "  Kyrie  0:7:7 * Gloria  0:1:5  /"},
        {"TiempoTotal", "00:15:07", "  00:15:07  /"},
        {"NumeroMovimientos", "0", "  -  /"},
        {"Notas", "", "  -  /"},
        {"Imagen", "", ""},
    };
    for (const auto& c : cases) {
        const ColumnDef& column = Kinds::column("Obra", c.column);
        EXPECT_EQ(listedText(column, ListCells::Grid, read), c.grid) << c.column;
        EXPECT_EQ(listedText(column, Pieces, read), c.printed) << c.column;
    }
}

} // namespace
