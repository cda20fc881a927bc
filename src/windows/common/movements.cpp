/*
 * Edits the list of movements of a work and converts it to and from the '#'-terminated texts it is
 * stored as. The grid holds the rows being edited; after a change made with the button the editor
 * renews the total in state_, copies the grid into tabla_ and then calls rowsChanged. storedLists
 * builds the stored texts from tabla_, the grid's row count and the kept total, so the copy and
 * the sum have to come before it. showLists fills the grid from stored texts, and restore fills it
 * again from tabla_. The captions of the button and of the layout toggle also serve as the
 * editor's mode flags.
 */
#include "movements.h"

#include "fields.h"
#include "widgets.h"

#include "core/app_context.h"
#include "data/value_text.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/units.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

namespace Movements {

namespace {
// Only 0 to 9 are padded; larger values keep all their digits, so 100 hours show as "100".
QString twoDigits(std::int64_t v) {
    if (v == 0) return QStringLiteral("00");
    if (v >= 1 && v <= 9) return QStringLiteral("0") + QString::number(v);
    return QString::number(v);
}

// The Str form of a number: a blank where the minus sign of a negative one would stand.
QString strNumber(double v) {
    // The blank is part of the stored text: 330 becomes " 330". readLists turns it into a leading
    // zero.
    return (v >= 0 ? QStringLiteral(" ") : QString()) + ValueText::number(v);
}

// The sign is dropped, so "-5" counts as 5 both in the cells and in the sum.
double absValue(const QString& text) {
    return std::fabs(val(text));
}
} // namespace

QString Total::text() const {
    return durationText(hours, minutes, seconds);
}

QString durationText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
    return twoDigits(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(seconds);
}

QString durationText(std::int64_t totalSeconds) {
    // For 3725 seconds this gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
    return durationText(totalSeconds / 3600, (totalSeconds % 3600) / 60, totalSeconds % 60);
}

// A cell holds the plain number and not the typed text, so "05" in a box becomes "5" in the grid.
QString cellText(const QString& boxText) {
    return ValueText::number(absValue(boxText));
}

// Column 0 is the name, so the durations are read from columns 1 (hours), 2 (minutes) and 3
// (seconds). Seconds go first because their carry must reach the minutes before these are tested.
// Rows of 0-59-50 and 0-0-20 give 70 seconds, kept as 10 with one carried; the minutes become 60,
// kept as 0 with one carried; the total is 01:00:10.
Total sum(int rows, const std::function<QString(int row, int column)>& cell) {
    Total t;
    // Each sum is rounded to a whole number, halves to even; one carry a row is enough because a
    // row holds at most 59 minutes and 59 seconds.
    for (int r = 0; r < rows; ++r) {
        t.seconds = clampedInteger(std::nearbyint(static_cast<double>(t.seconds) + absValue(cell(r, 3))));
        if (t.seconds > 59) {
            t.minutes += 1;
            t.seconds -= 60;
        }
        t.minutes = clampedInteger(std::nearbyint(static_cast<double>(t.minutes) + absValue(cell(r, 2))));
        if (t.minutes > 59) {
            t.hours += 1;
            t.minutes -= 60;
        }
        t.hours = clampedInteger(std::nearbyint(static_cast<double>(t.hours) + absValue(cell(r, 1))));
    }
    return t;
}

// Each name and each time ends with '#', and the two lists run in the same row order. Rows
// "Allegro" 0-5-30 and "Adagio" 0-4-0 give "Allegro#Adagio#" and " 330# 240#". With no rows both
// lists are a single "#", the mark readLists takes for an empty list.
StoredLists storedLists(const TablaMovimientos& tabla, int rows, std::int64_t SegundosTotales) {
    StoredLists out;
    out.Movimientos = QStringLiteral("#");
    out.TiempoMovimientos = QStringLiteral("#");
    // The row count comes from the caller, so it is held within the table before it is used as an
    // index.
    rows = std::clamp(rows, 0, static_cast<int>(tabla.size()));
    for (int r = 0; r < rows; ++r) {
        const auto& row = tabla[static_cast<size_t>(r)];
        const double seconds = val(row[2]) * 60 + val(row[1]) * 3600 + val(row[3]);
        const QString name = row[0] + '#';
        const QString time = strNumber(seconds) + '#';
        // The first row replaces the "#" of the empty list. Appending to it would leave a leading
        // '#', and readLists would then return no rows.
        if (r == 0) {
            out.Movimientos = name;
            out.TiempoMovimientos = time;
        } else {
            out.Movimientos += name;
            out.TiempoMovimientos += time;
        }
    }
    // The total is the one handed in, not a new sum of the rows, so it must be up to date when
    // this is called.
    out.TiempoTotal = QString::number(SegundosTotales);
    out.NumeroMovimientos = QString::number(rows);
    return out;
}

// Reads the names first, which fixes the number of rows, and then deals the times out to those
// rows in order. Returns the number of rows filled. Text after the last '#' is ignored in both
// lists, and a row for which no time arrives keeps empty duration cells.
int readLists(const QString& Movimientos, const QString& TiempoMovimientos, TablaMovimientos& tabla) {
    if (Movimientos.startsWith('#')) return 0;
    const int capacity = static_cast<int>(tabla.size());
    int rows = 0;
    QString name;
    for (QChar c : Movimientos) {
        if (c != '#') {
            name += c;
            continue;
        }
        // Names beyond the table's capacity are read past and dropped.
        if (rows < capacity) {
            auto& row = tabla[static_cast<size_t>(rows)];
            row = {name, QString(), QString(), QString()};
            ++rows;
        }
        name.clear();
    }
    if (rows == 0) return 0;
    int current = 0;
    QString digits;
    for (QChar c : TiempoMovimientos) {
        if (c != '#') {
            // Any character that is not a digit counts as a zero, so the leading blank of " 330"
            // gives "0330", which is still 330.
            digits += (c >= '0' && c <= '9') ? c : QChar('0');
            continue;
        }
        bool ok = false;
        std::int64_t T = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
        // An empty time, or one with too many digits for 64 bits, becomes 0.
        if (!ok) T = 0;
        auto& row = tabla[static_cast<size_t>(current)];
        // 330 seconds are split into 0, 5 and 30.
        row[1] = QString::number(T / 3600);
        row[2] = QString::number((T % 3600) / 60);
        row[3] = QString::number(T % 60);
        digits.clear();
        // The index stays on the last row, so a time list longer than the name list cannot write
        // past the rows read.
        if (current < rows - 1) ++current;
    }
    return rows;
}

} // namespace Movements

namespace {
constexpr double BoxTop = 3090, BoxHeight = 390;
// Both layouts keep the right edges and move only the left ones. The name box ends at 4755 + 3660
// = 3570 + 4845 = 8415, where the hours box starts; the button ends at 4755 + 4830 = 3570 + 6015 =
// 9585, the right edge of the seconds box. A changed left edge needs its width changed by the same
// amount.
constexpr double NarrowNameLeft = 4755, NarrowNameWidth = 3660, WideNameLeft = 3570, WideNameWidth = 4845;
constexpr double NarrowButtonWidth = 4830, WideButtonWidth = 6015;
constexpr double ButtonTop = 3540, ButtonHeight = 210;
constexpr double GridTop = 3780, GridHeight = 1290;
constexpr double RowHeight = 300;
constexpr double NarrowFirstColumn = 3585, WideFirstColumn = 4770, TimeColumn = 385;
// The caption of LabExpandir tells which layout is on screen: switchLayout reads it to choose the
// other one.
const QString Narrow = QStringLiteral("<>");
const QString Wide = QStringLiteral("><");

TextBox* durationBox(QWidget* parent, const QString& name, double left) {
    auto* box = new TextBox(parent);
    box->setObjectName(name);
    box->setFont(programFont(9.75));
    box->setMaxLengthLimit(2);
    box->selectAllOnFocus = false;
    Fields::setBackColor(box, Fields::LightGrey);
    placeTw(box, left, BoxTop, 390, BoxHeight);
    return box;
}

QLabel* yellowLabel(QWidget* parent, const QString& name, const QString& tip, double l, double w) {
    auto* label = new Label(parent);
    label->setObjectName(name);
    label->setToolTip(tip);
    label->setAlignment(Qt::AlignCenter);
    Fields::setBackColor(label, Fields::LightYellow);
    placeTw(label, l, 5115, w, 240);
    return label;
}
} // namespace

MovementsEditor::MovementsEditor(QWidget* parent, AppContext& ctx, TablaMovimientos& tabla, State& state,
                                 bool& wideLayout)
    : QObject(parent), ctx_(ctx), tabla_(tabla), state_(state), wide_(wideLayout) {
    makeLabel(parent, QStringLiteral("Label27"), QStringLiteral("Movements"), {4995, 2745, 3195, 330},
              Qt::AlignHCenter, 9.75, Fields::Navy);
    makeLabel(parent, QStringLiteral("Label28"), QStringLiteral("Duration (h-m-s)"), {8115, 2760, 1800, 300},
              Qt::AlignHCenter, 9, Fields::Navy);

    TxtMovimiento = new TextBox(parent);
    TxtMovimiento->setObjectName("TxtMovimiento");
    TxtMovimiento->setFont(programFont(9.75));
    TxtMovimiento->setMaxLengthLimit(75);
    TxtMovimiento->selectAllOnFocus = false;
    TxtMovimiento->forbiddenChars = QStringLiteral("#");
    Fields::setBackColor(TxtMovimiento, Fields::LightGrey);
    TxtHoras = durationBox(parent, "TxtHoras", 8415);
    TxtMinutos = durationBox(parent, "TxtMinutos", 8805);
    TxtSegundos = durationBox(parent, "TxtSegundos", 9195);

    // The button's caption is also the editor's mode: EtiAnadir for adding, EtiModificar while a
    // row is being modified.
    BtnAMList = new QPushButton(ctx.formBasesDatos.EtiAnadir, parent);
    BtnAMList->setObjectName("BtnAMList");
    BtnAMList->setFont(programFont(6.75));
    BtnAMList->setToolTip(QStringLiteral("Add Movement. Modify-Remove (Double Click) Movement"));

    LabExpandir = new ClickLabel(parent);
    LabExpandir->setObjectName("LabExpandir");
    LabExpandir->setText(Narrow);
    LabExpandir->setWholeText(true);
    LabExpandir->setFont(programFont(11.25, true));
    LabExpandir->setAlignment(Qt::AlignCenter);
    LabExpandir->setToolTip(QStringLiteral("Extend-Reduce"));
    LabExpandir->setFocusPolicy(Qt::TabFocus);
    Fields::setForeColor(LabExpandir, Fields::Navy);
    Fields::setBackColor(LabExpandir, Fields::LightGrey);
    placeTw(LabExpandir, 9720, 3195, 435, 390);

    MSFlexGrid1 = new QTableWidget(parent);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->setToolTip(QStringLiteral("Movements"));
    MSFlexGrid1->setFont(programFont(9));
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    // The header's default minimum could otherwise hold the narrow time columns wider than asked.
    MSFlexGrid1->horizontalHeader()->setMinimumSectionSize(1);
    MSFlexGrid1->verticalHeader()->setMinimumSectionSize(1);
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(twipsToPixels(RowHeight));
    MSFlexGrid1->setShowGrid(false);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One stop of the window: Tab leaves the grid, the arrows move in it.
    MSFlexGrid1->setTabKeyNavigation(false);
    {
        QPalette pal = MSFlexGrid1->palette();
        // Highlight gets the same colour as the background, so the current row looks like the
        // others.
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Highlight, QPalette::AlternateBase})
            pal.setColor(role, vbColor(Fields::LightGrey));
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::HighlightedText, Qt::black);
        MSFlexGrid1->setPalette(pal);
    }
    MSFlexGrid1->setFrameShape(QFrame::NoFrame);

    TxtNumeroMovimientos = yellowLabel(parent, "TxtNumeroMovimientos",
                                       QStringLiteral("No. of Movements (Numerical)"), 6330, 525);
    makeLabel(parent, QStringLiteral("Label29"), QStringLiteral("M"), {6930, 5115, 210, 240},
              Qt::AlignHCenter, 8.25);
    makeLabel(parent, QStringLiteral("Label30"), QStringLiteral("Total"), {7485, 5115, 900, 240},
              Qt::AlignRight, 8.25, Fields::Navy);
    TxtTotal = yellowLabel(parent, "TxtTotal", QStringLiteral("Total Duration (Numerical)"), 8535, 945);
    makeLabel(parent, QStringLiteral("Label31"), QStringLiteral("h-m-s"), {9555, 5115, 450, 240},
              Qt::AlignHCenter, 8.25);

    // The controls start in the narrow layout, in step with the "<>" caption; Form_Load switches
    // to the wide one if that was kept. The grid, the name box and the button must exist by now,
    // since applyLayout places them.
    applyLayout(false);

    connect(TxtMovimiento, &QLineEdit::textChanged, this, [this] { TxtMovimiento_Change(); });
    for (TextBox* box : {TxtHoras, TxtMinutos, TxtSegundos})
        connect(box, &QLineEdit::textChanged, this, [this, box] { durationChange(box); });
    connect(BtnAMList, &QPushButton::clicked, this, [this] { BtnAMList_Click(); });
    connect(LabExpandir, &ClickLabel::clicked, this, [this] { LabExpandir_Click(); });
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { MSFlexGrid1_DblClick(row); });
}

int MovementsEditor::rowCount() const {
    return MSFlexGrid1->rowCount();
}

bool MovementsEditor::modifying() const {
    // Changing the caption changes what the next click does, so it should be set only together
    // with the mode.
    return BtnAMList->text() == ctx_.formBasesDatos.EtiModificar;
}

QString MovementsEditor::cell(int row, int column) const {
    const QTableWidgetItem* item = MSFlexGrid1->item(row, column);
    // A cell that was never written has no item and reads as empty text.
    return item ? item->text() : QString();
}

void MovementsEditor::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = MSFlexGrid1->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // The grid takes ownership of the item.
        MSFlexGrid1->setItem(row, column, item);
    }
    item->setText(text);
}

// "#" typed is swallowed by the box; one that arrives by pasting is removed here.
void MovementsEditor::TxtMovimiento_Change() {
    Fields::stripChars(TxtMovimiento, QStringLiteral("#"));
}

void MovementsEditor::durationChange(TextBox* box) {
    Fields::dropNonNumeric(box);
}

void MovementsEditor::emptyBoxes() {
    for (TextBox* box : {TxtMovimiento, TxtHoras, TxtMinutos, TxtSegundos})
        box->setTextFromCode(QString());
}

// The grid must already have this row and its four columns, which is why BtnAMList_Click sets them
// first.
void MovementsEditor::writeRow(int row) {
    setCell(row, 0, TxtMovimiento->text());
    setCell(row, 1, Movements::cellText(TxtHoras->text()));
    setCell(row, 2, Movements::cellText(TxtMinutos->text()));
    setCell(row, 3, Movements::cellText(TxtSegundos->text()));
}

// Adds the boxes as a new last row, or, while modifying, writes them over the row chosen by double
// click; a blank name while modifying removes that row. All tests on the boxes come before the
// grid is touched, so a refused click leaves the rows as they were.
void MovementsEditor::BtnAMList_Click() {
    const FormBasesDatos& f = ctx_.formBasesDatos;
    const bool adding = !modifying();
    // The limit holds only for adding, because a modification never makes the list longer. The
    // count is read from its label, not from the grid.
    if (adding && val(TxtNumeroMovimientos->text()) >= Movements::Maximum) {
        ctx_.platform.MsgBox(f.MensaMax150Movimientos, MsgStyle::Exclamation);
        return;
    }
    // A duration box that is not a number is emptied and focused; an empty hours box ends the test.
    for (TextBox* box : {TxtHoras, TxtMinutos, TxtSegundos}) {
        if (Fields::isNumericText(box->text())) continue;
        if (!box->text().isEmpty()) {
            box->setTextFromCode(QString());
            box->setFocus();
            return;
        }
        // An empty minutes box ends the test in the same way. Boxes still empty are given "00"
        // further down.
        break;
    }
    // While modifying, a blank name is let through because it asks for the removal of the row.
    if (adding && Fields::isBlank(TxtMovimiento->text())) {
        TxtMovimiento->setFocus();
        return;
    }
    if (refuseMinutesOrSeconds()) return;
    for (TextBox* box : {TxtHoras, TxtMinutos, TxtSegundos})
        if (box->text().isEmpty()) box->setTextFromCode(QStringLiteral("00"));

    if (adding) {
        MSFlexGrid1->setColumnCount(4);
        DepurarTabla();
        // The new row's index is the old row count, so the row goes to the end.
        const int row = rowCount();
        MSFlexGrid1->setRowCount(row + 1);
        writeRow(row);
        emptyBoxes();
        TxtMovimiento->setFocus();
    } else {
        // Set by the double click that put the editor in this mode.
        const int row = state_.FilaSeleccionada;
        if (row < 0 || row >= rowCount()) {
            // The row held for modification is gone (the grid was emptied meanwhile).
            returnToAddMode();
            return;
        }
        MSFlexGrid1->setColumnCount(4);
        DepurarTabla();
        if (Fields::isBlank(TxtMovimiento->text())) {
            // Removing the only row also drops the columns and brings the grid back to its empty
            // state.
            if (rowCount() == 1) {
                setRows(0);
            } else {
                MSFlexGrid1->removeRow(row);
            }
            BtnAMList->setText(f.EtiAnadir);
            emptyBoxes();
            // The rows below have moved up by one, so the total and the count are taken anew from
            // the grid before kept passes the change on.
            suma();
            TxtNumeroMovimientos->setText(QString::number(rowCount()));
            TxtMovimiento->setFocus();
            if (rowCount() > 0) MSFlexGrid1->setCurrentCell(rowCount() - 1, 0);
            kept();
            return;
        }
        writeRow(row);
        emptyBoxes();
        BtnAMList->setText(f.EtiAnadir);
        TxtMovimiento->setFocus();
    }
    // A new row's items have no alignment yet; it is set here, item by item.
    setColumnWidths();
    // The last row becomes the current one after a modification too, whichever row was changed.
    MSFlexGrid1->setCurrentCell(rowCount() - 1, 0);
    TxtNumeroMovimientos->setText(QString::number(rowCount()));
    // The sum comes before kept so that rowsChanged finds the new SegundosTotales.
    suma();
    kept();
}

void MovementsEditor::kept() {
    // The copy goes first, so whoever rowsChanged calls can already read the new rows from the
    // table.
    mirror();
    if (rowsChanged) rowsChanged();
}

void MovementsEditor::MSFlexGrid1_DblClick(int row) {
    // A locked editor ignores the double click; disabling the button alone would still let a row
    // be loaded into the boxes.
    if (Bloqueado || rowCount() == 0 || row < 0 || row >= rowCount()) return;
    // The row stays in the grid while it is edited in the boxes, and only the next click on the
    // button changes it.
    state_.FilaSeleccionada = row;
    TxtMovimiento->setTextFromCode(cell(row, 0));
    TxtHoras->setTextFromCode(cell(row, 1));
    TxtMinutos->setTextFromCode(cell(row, 2));
    TxtSegundos->setTextFromCode(cell(row, 3));
    BtnAMList->setText(ctx_.formBasesDatos.EtiModificar);
}

// Renews the shown total and the kept one together from the grid's cells. storedLists later writes
// the kept one as TiempoTotal.
void MovementsEditor::suma() {
    const Movements::Total t = Movements::sum(rowCount(), [this](int r, int c) { return cell(r, c); });
    TxtTotal->setText(t.text());
    state_.SegundosTotales = t.SegundosTotales();
}

// Minutes or seconds above 59 are emptied and focused; true when one was.
bool MovementsEditor::refuseMinutesOrSeconds() {
    for (TextBox* box : {TxtMinutos, TxtSegundos}) {
        // Minutes are tested before seconds and the first one refused ends the test, so the focus
        // lands on a single box. Hours have no such limit.
        if (val(box->text()) > 59) {
            box->setTextFromCode(QString());
            box->setFocus();
            return true;
        }
    }
    return false;
}

// Tidies the boxes before a row is written. With a blank name it only moves the focus to the name
// box, which is the case when BtnAMList_Click is about to remove a row.
void MovementsEditor::DepurarTabla() {
    if (Fields::isBlank(TxtMovimiento->text())) {
        TxtMovimiento->setFocus();
        return;
    }
    if (refuseMinutesOrSeconds()) return;
    for (TextBox* box : {TxtHoras, TxtMinutos, TxtSegundos}) {
        if (box->text().isEmpty()) {
            box->setTextFromCode(QStringLiteral("00"));
            break;
        }
    }
    // The zero put in front is for the boxes; writeRow stores the plain number, so "05" reaches
    // the grid as "5".
    if (TxtMinutos->text().size() == 1)
        TxtMinutos->setTextFromCode('0' + TxtMinutos->text());
    else if (TxtSegundos->text().size() == 1)
        TxtSegundos->setTextFromCode('0' + TxtSegundos->text());
}

// The boxes become read-only and not disabled, so their text can still be selected and copied.
// Bloqueado is what MSFlexGrid1_DblClick tests. The layout toggle goes on working, as it changes
// no data.
void MovementsEditor::Bloquear(bool Valor) {
    Bloqueado = Valor;
    for (TextBox* box : {TxtMovimiento, TxtHoras, TxtMinutos, TxtSegundos})
        box->setReadOnly(Valor);
    BtnAMList->setEnabled(!Valor);
}

void MovementsEditor::LabExpandir_Click() {
    // The kept setting and the layout on screen are flipped together; flipping only one would
    // leave Form_Load with the wrong layout the next time.
    wide_ = !wide_;
    switchLayout();
}

void MovementsEditor::Form_Load() {
    // One switch takes the narrow start to the kept wide layout. A second call with the setting
    // still on would switch back to narrow.
    if (wide_) switchLayout();
}

void MovementsEditor::switchLayout() {
    // The caption is tested and not wide_, because at load wide_ may already be true while the
    // controls are still narrow.
    if (LabExpandir->text() == Narrow) {
        applyLayout(true);
        LabExpandir->setText(Wide);
    } else {
        applyLayout(false);
        LabExpandir->setText(Narrow);
    }
}

void MovementsEditor::applyLayout(bool wide) {
    // Kept for setColumnWidths, which takes the width of the name column from it.
    gridWidth_ = wide ? WideGridWidth : NarrowGridWidth;
    placeTw(MSFlexGrid1, wide ? WideGridLeft : NarrowGridLeft, GridTop, gridWidth_, GridHeight);
    placeTw(TxtMovimiento, wide ? WideNameLeft : NarrowNameLeft, BoxTop,
            wide ? WideNameWidth : NarrowNameWidth, BoxHeight);
    placeTw(BtnAMList, wide ? WideNameLeft : NarrowNameLeft, ButtonTop,
            wide ? WideButtonWidth : NarrowButtonWidth, ButtonHeight);
    // An empty grid may have no columns yet; setColumnWidths gives them their widths when rows
    // arrive.
    if (rowCount() > 0)
        MSFlexGrid1->setColumnWidth(0, twipsToPixels(wide ? WideFirstColumn : NarrowFirstColumn));
}

// Has to run again after rows are added or the columns are made anew: widths belong to the
// columns, but alignment belongs to each item.
void MovementsEditor::setColumnWidths() {
    if (MSFlexGrid1->columnCount() < 4) MSFlexGrid1->setColumnCount(4);
    MSFlexGrid1->setColumnWidth(
        0, twipsToPixels(gridWidth_ == NarrowGridWidth ? NarrowFirstColumn : WideFirstColumn));
    for (int c = 1; c <= 3; ++c)
        MSFlexGrid1->setColumnWidth(c, twipsToPixels(TimeColumn));
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem* item = MSFlexGrid1->item(r, 0))
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (int c = 1; c <= 3; ++c)
            if (QTableWidgetItem* item = MSFlexGrid1->item(r, c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Zero rows also removes the columns and every item. Any other count keeps the cells that still
// fit, so callers that want a fresh grid ask for 0 first.
void MovementsEditor::setRows(int rows) {
    if (rows == 0) {
        MSFlexGrid1->clear();
        MSFlexGrid1->setRowCount(0);
        MSFlexGrid1->setColumnCount(0);
        return;
    }
    MSFlexGrid1->setColumnCount(4);
    MSFlexGrid1->setRowCount(rows);
}

// Fills the grid again from tabla_, with the count and total texts the caller kept. The kept
// SegundosTotales is not touched, and rowsChanged is not called.
void MovementsEditor::restore(const QString& count, const QString& total) {
    // The count arrives as text, so it is held between 0 and the table's size before it is used
    // for indexing.
    const auto rows =
        static_cast<int>(clampedInteger(val(count), 0, static_cast<std::int64_t>(tabla_.size())));
    // A count of zero leaves both labels as they are.
    if (val(count) != 0) {
        TxtNumeroMovimientos->setText(count);
        TxtTotal->setText(total);
    }
    setRows(0);
    MSFlexGrid1->setColumnCount(4);
    MSFlexGrid1->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            setCell(r, c, tabla_[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    setColumnWidths();
    if (rows > 0) MSFlexGrid1->setCurrentCell(rows - 1, 0);
}

// Shows a record's stored lists. The rows go through a local table straight into the grid: tabla_
// is not written and rowsChanged is not called.
void MovementsEditor::showLists(const QString& Movimientos, const QString& TiempoMovimientos,
                                const QString& TiempoTotal, const QString& NumeroMovimientos) {
    TxtMovimiento->setTextFromCode(QString());
    TxtMovimiento->setToolTip(TxtMovimiento->text());
    for (TextBox* box : {TxtHoras, TxtMinutos, TxtSegundos})
        box->setTextFromCode(QString());
    setRows(0);
    TxtTotal->setText(QString());
    // A leading '#' marks a work without movements: the kept total becomes 0 and the total's label
    // stays empty.
    if (Movimientos.startsWith('#')) {
        state_.SegundosTotales = 0;
    } else {
        TablaMovimientos read;
        const int rows = Movements::readLists(Movimientos, TiempoMovimientos, read);
        if (rows > 0) {
            setRows(rows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 4; ++c)
                    setCell(r, c, read[static_cast<size_t>(r)][static_cast<size_t>(c)]);
            setColumnWidths();
            MSFlexGrid1->setCurrentCell(0, 0);
        }
        // The total comes from the stored text and is not added up from the rows; 3725 is shown as
        // "01:02:05".
        state_.SegundosTotales = clampedInteger(val(TiempoTotal));
        TxtTotal->setText(Movements::durationText(state_.SegundosTotales));
    }
    // A count of zero is shown as an empty label, not as "0".
    TxtNumeroMovimientos->setText(val(NumeroMovimientos) != 0 ? NumeroMovimientos : QString());
}

void MovementsEditor::mirror() {
    // Entries of the table beyond the grid's rows keep their old contents. After a removal from
    // three rows to two, the third entry is still there, so readers must go by the row count, as
    // storedLists does.
    const int rows = std::min(rowCount(), static_cast<int>(tabla_.size()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            tabla_[static_cast<size_t>(r)][static_cast<size_t>(c)] = cell(r, c);
}

// Empties only what is shown. The mode, SegundosTotales and tabla_ stay as they are, so a row
// still held for modification may no longer exist; BtnAMList_Click tests for that.
void MovementsEditor::clear() {
    emptyBoxes();
    TxtNumeroMovimientos->setText(QString());
    TxtTotal->setText(QString());
    setRows(0);
}

void MovementsEditor::returnToAddMode() {
    BtnAMList->setText(ctx_.formBasesDatos.EtiAnadir);
    // No row has index -1, so a leftover choice cannot pass the range test in BtnAMList_Click.
    state_.FilaSeleccionada = -1;
}

Movements::StoredLists MovementsEditor::storedLists() const {
    // The names and times come from the table but their number from the grid, so the two must
    // agree: mirror and suma have to follow a change of rows before this is called.
    return Movements::storedLists(tabla_, rowCount(), state_.SegundosTotales);
}
