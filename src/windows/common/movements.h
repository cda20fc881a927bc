#pragma once

// A Work's movements: the stored "#"-terminated lists, the running total and the editor, shared by the
// Work Add window (on TablaMovimientosAnadir) and the Work Show - Edit window (on TablaMovimientosMostrar).
//
// Stored form of the four columns of a Work, for n movements in grid order:
//   Movimientos        each name followed by "#"; "#" alone when n is 0
//   TiempoMovimientos  each duration in seconds (hours x 3600 + minutes x 60 + seconds of the row's cells)
//                      in the Str form of numbers, a blank where a minus sign would stand (" 425"), then "#";
//                      "#" alone when n is 0
//   TiempoTotal        the kept total of seconds as plain decimal text
//   NumeroMovimientos  n as plain decimal text
// A TablaMovimientos row r holds the grid row r: [r][0] name, [r][1] hours, [r][2] minutes, [r][3] seconds.
//
// Format functions (namespace Movements):
//   durationText(h, m, s) / durationText(seconds)   "hh:mm:ss" as the total label shows it ("01:07:05",
//                                                    100 hours as "100:00:00")
//   cellText(boxText)            the decimal text of the absolute numeric value of a duration box
//                                ("05" -> "5")
//   sum(n, cell)                 the running total of suma over n rows, cell(row, column) giving the texts
//   storedLists(tabla, n, total) the four stored values of rows 0 to n - 1
//   readLists(Movimientos, TiempoMovimientos, tabla)
//                                the rows of stored lists back into a table (names
//                                up to each "#", durations read digit by digit, any other character a 0);
//                                returns the number of rows (at most 151)
//
// The editor (class MovementsEditor) builds, on a given parent widget at the design places, the name box
// TxtMovimiento ("#" refused when typed, removed when pasted), the duration boxes TxtHoras, TxtMinutos,
// TxtSegundos (numeric), the Add/Modify button BtnAMList, the grid MSFlexGrid1, the count and total labels
// TxtNumeroMovimientos and TxtTotal, the layout toggle LabExpandir and the static labels Label27 to Label31.
// It works on a given TablaMovimientos, on the window's kept State (SegundosTotales, FilaSeleccionada) and
// on the kind's kept layout flag (MemoAnaObraAmpRed or MemoMosObraAmpRed); all of these outlive the
// controls. Handlers and procedures keep their names:
//   BtnAMList_Click()            add the typed movement, or replace or remove the row held for modification;
//                                refuses a 151st movement with "150 Movements Maximum." (style 48)
//   MSFlexGrid1_DblClick(row)    load a row into the boxes and switch to modify mode (not while Bloqueado)
//   LabExpandir_Click()          switch between the narrow and the wide layout, flipping the kept flag
//   Form_Load()                  apply the kept layout of a freshly built window
//   suma()                       recompute TxtTotal and SegundosTotales from the grid
//   DepurarTabla()               normalise the boxes before a row is written
//   Bloquear(Valor)              lock the four boxes and disable the button (Valor true), or the reverse
// Steps of the windows' own procedures:
//   restore(count, total)        a load from kept state: count and total captions, rows from the table
//   showLists(Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos)   a load from a stored record
//   mirror()                     copy the grid into the table
//   clear()                      the movements share of Limpiar: boxes, captions and grid emptied
//   returnToAddMode()            caption "Add", no row chosen
//   storedLists()                the four stored values of the grid (from the table) and SegundosTotales
//   rowsChanged                  called after every change of the rows made by the button, once the grid is
//                                mirrored (the Add window keeps its count and total there)

#include "core/module1.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class AppContext;
class ClickLabel;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TextBox;

namespace Movements {

constexpr int Maximum = 150;

struct StoredLists {
    QString Movimientos;
    QString TiempoMovimientos;
    QString TiempoTotal;
    QString NumeroMovimientos;
};

struct Total {
    std::int64_t hours = 0, minutes = 0, seconds = 0;
    std::int64_t SegundosTotales() const { return hours * 3600 + minutes * 60 + seconds; }
    QString text() const;
};

QString durationText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);
QString durationText(std::int64_t totalSeconds);
QString cellText(const QString& boxText);
Total sum(int rows, const std::function<QString(int row, int column)>& cell);
StoredLists storedLists(const TablaMovimientos& tabla, int rows, std::int64_t SegundosTotales);
int readLists(const QString& Movimientos, const QString& TiempoMovimientos, TablaMovimientos& tabla);

} // namespace Movements

class MovementsEditor : public QObject {
    Q_OBJECT
  public:
    // The window object's own variables of the editor.
    struct State {
        std::int64_t SegundosTotales = 0;
        int FilaSeleccionada = -1;
    };

    // Twips of the two layouts.
    static constexpr double NarrowGridLeft = 4740, NarrowGridWidth = 5130, WideGridLeft = 3555,
                            WideGridWidth = 6315;

    MovementsEditor(QWidget* parent, AppContext& ctx, TablaMovimientos& tabla, State& state,
                    bool& wideLayout);

    TextBox* TxtMovimiento = nullptr;
    TextBox* TxtHoras = nullptr;
    TextBox* TxtMinutos = nullptr;
    TextBox* TxtSegundos = nullptr;
    QPushButton* BtnAMList = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QLabel* TxtNumeroMovimientos = nullptr;
    QLabel* TxtTotal = nullptr;
    ClickLabel* LabExpandir = nullptr;

    bool Bloqueado = false;
    std::function<void()> rowsChanged;

    int rowCount() const;
    bool modifying() const;
    double gridWidthTw() const { return gridWidth_; }

    void BtnAMList_Click();
    void MSFlexGrid1_DblClick(int row);
    void LabExpandir_Click();
    void Form_Load();
    void suma();
    void DepurarTabla();
    void Bloquear(bool Valor);

    void restore(const QString& count, const QString& total);
    void showLists(const QString& Movimientos, const QString& TiempoMovimientos, const QString& TiempoTotal,
                   const QString& NumeroMovimientos);
    void mirror();
    void clear();
    void returnToAddMode();
    Movements::StoredLists storedLists() const;

  private:
    void TxtMovimiento_Change();
    void durationChange(TextBox* box);
    void switchLayout();
    void applyLayout(bool wide);
    void setColumnWidths();
    void setRows(int rows);
    void writeRow(int row);
    void emptyBoxes();
    bool refuseMinutesOrSeconds();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void kept();

    AppContext& ctx_;
    TablaMovimientos& tabla_;
    State& state_;
    bool& wide_;
    double gridWidth_ = NarrowGridWidth;
};
