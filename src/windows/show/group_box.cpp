/*
 * Runs the grid in which a window collects records for a Recording. The grid is what the user
 * changes; after an Add or Remove the whole link list is rewritten from its rows, and loadFill
 * goes the other way, from list to grid. The list ends at its first unlinked slot. Which list is
 * meant is looked up at each use from EditandoEnlaces, except in clearAtAccept, which empties the
 * Add side. build must run before the other steps, as they use the controls it makes.
 */
#include "group_box.h"

#include "core/app_context.h"
#include "core/module1.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/pictures_last.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "show_window.h"
#include "windows/common/widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
// The group's grid rows are 300 twips high; column 0 is as wide as the grid, so that column 1,
// which holds the key, is never seen.
constexpr double RowHeight = 300;
// The same width serves the grid and its column 0; they must stay equal for the key column to lie
// outside the view.
constexpr double GridLeft = 4740, GridWidth = 5130;

QString cellText(QTableWidget* grid, int row, int column) {
    // QTableWidget returns null for a cell that was never given an item; such a cell reads as
    // empty text.
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}
} // namespace

// The three arguments are kept as references and must outlive the box.
GroupBox::GroupBox(AppContext& ctx, ShowWindow& window, const ShowGroupDef& def)
    : ctx_(ctx), window_(window), def_(def) {}

void GroupBox::build(QWidget* root) {
    const double top = def_.top;
    const double gridTop = top + 675;
    // The number after the five letters of "Label" names the labels that follow: a title Label12
    // is followed by Label13 and, with a count, Label14.
    const int titleNumber = def_.titleName.mid(5).toInt();
    const std::uint32_t navy = 0x800000;
    // Drawn before the buttons, which cover the lines down to top + 645, so that only the last 30
    // twips above the grid show.
    for (double x : {5985.0, 8595.0})
        navyLine(root, x, top + 540, x, gridTop);
    auto* title =
        makeLabel(root, def_.titleName, def_.title, {4755, top, 5100, 330}, Qt::AlignHCenter, 9.75, navy);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    BtnAñadirGrupo =
        makeButton(root, QStringLiteral("BtnAñadirGrupo"), QStringLiteral("Add"),
                   {4755, top + 435, 2505, 210}, 6.75, QStringLiteral("Add the Record to the Group"));
    BtnEliminarGrupo = makeButton(root, QStringLiteral("BtnEliminarGrupo"), QStringLiteral("Remove"),
                                  {7350, top + 435, 2505, 210}, 6.75,
                                  QStringLiteral("Remove a Record (Click) from the Group"));
    // The connections end with root, but they hold this, so the GroupBox must live as long as the
    // buttons can be clicked.
    QObject::connect(BtnAñadirGrupo, &QPushButton::clicked, root, [this] { BtnAñadirGrupo_Click(); });
    QObject::connect(BtnEliminarGrupo, &QPushButton::clicked, root, [this] { BtnEliminarGrupo_Click(); });

    auto* grid = new QTableWidget(root);
    grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    placeTw(grid, GridLeft, gridTop, GridWidth, def_.gridHeight);
    grid->setFont(programFont(9));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(RowHeight));
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->setShowGrid(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One stop of the window: Tab leaves the grid, the arrows move in it.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    QPalette pal = grid->palette();
    // Highlight gets the colour of Base, and HighlightedText that of Text, so a selected row does
    // not stand out by its colours; the call after the palette deals with that.
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::Highlight})
        pal.setColor(role, vbColor(0xE0E0E0));
    for (auto role : {QPalette::Text, QPalette::HighlightedText, QPalette::ButtonText})
        pal.setColor(role, Qt::black);
    grid->setPalette(pal);
    // Remove takes the current row: while the grid has the focus, the arrows move it where it is seen.
    showCurrentRowWhenFocused(grid);
    grid->setToolTip(QStringLiteral("Group of Records for \"Recording\""));
    grid->setRowCount(0);
    grid->setColumnCount(0);
    MSFlexGrid1 = grid;

    makeLabel(root, QStringLiteral("Label%1").arg(titleNumber + 1), QStringLiteral("(\"Recording\" Record)"),
              {7155, 7590, 2700, 210}, Qt::AlignRight, 6.75, navy);
    // Without a count LabNumeroInterpretes stays null, which is why each use of it is tested.
    if (def_.countLabel) {
        navyLine(root, 6780, gridTop + def_.gridHeight, 6780, 7620);
        LabNumeroInterpretes = makeLabel(root, QStringLiteral("LabNumeroInterpretes"), QString(),
                                         {6510, 7620, 525, 240}, Qt::AlignHCenter, 8.25, 0, 0xC0FFFF);
        LabNumeroInterpretes->setToolTip(QStringLiteral("No. of Performers"));
        makeLabel(root, QStringLiteral("Label%1").arg(titleNumber + 2), QStringLiteral("P"),
                  {7110, 7620, 210, 240}, Qt::AlignHCenter, 8.25);
    }
}

// Asked anew at each use and not stored, since EditandoEnlaces can change while the window is
// loaded.
std::span<LinkSlot> GroupBox::chosenList() const {
    return def_.list(ctx_.module1.EditandoEnlaces ? ctx_.module1.EnlacesMostrar : ctx_.module1.EnlacesAnadir);
}

std::span<LinkSlot> GroupBox::addSideList() const {
    return def_.list(ctx_.module1.EnlacesAnadir);
}

// Needed before items are set: the grid has no columns after build and after clearAtAccept, and
// QTableWidget does not store an item outside its rows and columns.
void GroupBox::shapeGrid() {
    MSFlexGrid1->setColumnCount(2);
    MSFlexGrid1->setColumnWidth(0, twipsToPixels(GridWidth));
    // Hidden but still readable: addShown and rewriteList take the keys from this column.
    MSFlexGrid1->setColumnHidden(1, true);
    for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
        MSFlexGrid1->setRowHeight(r, twipsToPixels(RowHeight));
}

void GroupBox::setRowCount(int rows) {
    MSFlexGrid1->setRowCount(rows);
}

// The list takes the grid's rows; the slot after the last row, and every later one, ends the list.
// Reading the rows leaves the selection on the last row.
void GroupBox::rewriteList() {
    // All slots are unlinked first, so a group that went from 3 rows to 2 leaves slot 2 as the
    // end. Old texts may stay behind that end. The index is not checked against the list, so the
    // grid must not have more rows than slots; disabling Add at def_.limit keeps to that.
    std::span<LinkSlot> list = chosenList();
    for (LinkSlot& slot : list)
        slot.link = RecordLink::none();
    const int rows = MSFlexGrid1->rowCount();
    for (int r = 0; r < rows; ++r) {
        list[r].text = cellText(MSFlexGrid1, r, 0);
        list[r].link = storedLink(cellText(MSFlexGrid1, r, 1));
    }
    if (rows > 0) MSFlexGrid1->setCurrentCell(rows - 1, 0);
}

void GroupBox::showCount() {
    if (!LabNumeroInterpretes) return;
    const int rows = MSFlexGrid1->rowCount();
    // An empty group shows a blank, not 0.
    LabNumeroInterpretes->setText(rows == 0 ? QString() : QString::number(rows));
}

// A record read again here shows its picture once it is in the group, before a full group is told.
void GroupBox::BtnAñadirGrupo_Click() {
    bool added = false;
    PicturesLast::step([&] { added = addShown(); });
    // Equality is enough, as rows are added singly: with a limit of 5, the fifth Add gives the
    // message, and Add then stays off until Remove or clearAtAccept turns it on.
    if (!added || MSFlexGrid1->rowCount() != def_.limit) return;
    ctx_.platform.MsgBox(ctx_.formBasesDatos.*def_.limitMessage, MsgStyle::Exclamation);
    BtnAñadirGrupo->setEnabled(false);
}

bool GroupBox::addShown() {
    const int k = window_.kind().dataIndex;
    // Either the table or the current selection may be empty; in both cases there is no record to
    // add.
    if (ctx_.formBasesDatos.state(k).Cont == 0 || ctx_.formBasesDatos.Data(k).RecordCount() == 0)
        return false;
    QString id;
    // The key is read from the box bound to the kind's first column. A read that fails ends here,
    // before the grid or the list is touched.
    if (!window_.recordShown() || !ctx_.module1.readOrReport([&] {
            id = ctx_.formBasesDatos.boundText(Kinds::byData(1, k).columns.front().boundBox);
        }))
        return false;
    const int rows = MSFlexGrid1->rowCount();
    for (int r = 0; r < rows; ++r) {
        // Compared as id values, not as texts. The row found becomes the current one, so a
        // repeated Add leads to the existing entry, and Remove would then take it.
        if (linkIdValue(id) == linkIdValue(cellText(MSFlexGrid1, r, 1))) {
            MSFlexGrid1->setCurrentCell(r, 0);
            return false;
        }
    }
    // rows still holds the old count, which is the index of the new row.
    setRowCount(rows + 1);
    shapeGrid();
    MSFlexGrid1->setItem(rows, 0, new QTableWidgetItem(def_.displayText(window_)));
    MSFlexGrid1->setItem(rows, 1, new QTableWidgetItem(id));
    // After both items are set, since it copies the cells into the list.
    rewriteList();
    showCount();
    return true;
}

void GroupBox::BtnEliminarGrupo_Click() {
    const int rows = MSFlexGrid1->rowCount();
    // The list is ended even so, because it may hold links that the grid does not.
    if (rows == 0) {
        for (LinkSlot& slot : chosenList())
            slot.link = RecordLink::none();
        if (LabNumeroInterpretes) LabNumeroInterpretes->clear();
        return;
    }
    if (rows == 1) {
        setRowCount(0);
    } else {
        // currentRow is -1 when there is none; the last row is then taken. With 4 rows and row 1
        // current, rows 2 and 3 move up and the rewritten list ends at slot 3.
        const int chosen = MSFlexGrid1->currentRow();
        MSFlexGrid1->removeRow(chosen >= 0 && chosen < rows ? chosen : rows - 1);
    }
    rewriteList();
    showCount();
    // A row has gone, so the group is below its limit again.
    BtnAñadirGrupo->setEnabled(true);
}

void GroupBox::loadFill() {
    std::span<LinkSlot> list = chosenList();
    int n = 0;
    // The limit is tested before the slot is read. Links 7, 4, none, 9 give n = 2; what lies after
    // the gap is not loaded.
    while (n < def_.limit && list[n].link.linked())
        ++n;
    if (n > 0) {
        setRowCount(n);
        shapeGrid();
        for (int r = 0; r < n; ++r) {
            MSFlexGrid1->setItem(r, 0, new QTableWidgetItem(list[r].text));
            // The key is kept as decimal text, which rewriteList turns back into a link with
            // storedLink.
            MSFlexGrid1->setItem(r, 1, new QTableWidgetItem(QString::number(list[r].link.key)));
        }
        MSFlexGrid1->setCurrentCell(n - 1, 0);
    }
    if (LabNumeroInterpretes)
        LabNumeroInterpretes->setText(n == 0 ? QString() : QString::number(MSFlexGrid1->rowCount()));
}

void GroupBox::valoresInicio() {
    // Judges by the rows in the grid at the moment of the call, and never enables the button.
    if (MSFlexGrid1->rowCount() == def_.limit) BtnAñadirGrupo->setEnabled(false);
}

void GroupBox::clearAtAccept() {
    // The Add side even while EditandoEnlaces is set; the Show side's links are left as they are.
    for (LinkSlot& slot : addSideList())
        slot.link = RecordLink::none();
    MSFlexGrid1->clearContents();
    MSFlexGrid1->setRowCount(0);
    // Back to the grid as build leaves it; the next Add gets its columns from shapeGrid.
    MSFlexGrid1->setColumnCount(0);
    if (LabNumeroInterpretes) LabNumeroInterpretes->clear();
    BtnAñadirGrupo->setEnabled(true);
}
