#include "list_window.h"

#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/kinds.h"
#include "list_cells.h"
#include "list_grid.h"
#include "list_paging.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/units.h"
#include "printing/printed_list.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/common/widgets.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

using Fields::Grey;
using Fields::LightGrey;
using Fields::LightYellow;
using Fields::Navy;
constexpr std::uint32_t Black = 0x000000, ButtonFace = 0x8000000F, WindowColour = 0x80000005;
constexpr std::uint32_t NumberBack = 0xC0C0C0;
constexpr double Column0Width = 495;
// The design places of the picture column's title and its top line.
constexpr double Label16Left = 195, Label16Top = 150, Label16Width = 1485, Label16Height = 285;
constexpr double LineImagenX1 = 195, LineImagenX2 = 1680;

} // namespace

ListWindow::ListWindow(AppContext& c, const ListKind& kind)
    : AppWindow(c, kind.number, WindowRegistry::formName(kind.number)), kind_(kind) {
    thumbnails_.onReady([this](const QString& key, const std::optional<Thumbnail>& thumbnail) {
        thumbnailReady(key, thumbnail);
    });
}

ListWindow::~ListWindow() = default;

DataForm& ListWindow::form() const {
    return ctx.dataForm(kind_.kind->group);
}
DataControl& ListWindow::data() const {
    return form().Data(kind_.kind->dataIndex);
}
KindState& ListWindow::state() const {
    return form().state(kind_.kind->dataIndex);
}
std::vector<bool>& ListWindow::chosen() const {
    return ctx.module1.CamposElegidos(kind_.kind->table);
}

// ---------------------------------------------------------------------------------------------
// The design

void ListWindow::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(ButtonFace)));
    // Back to front: the panel, the dark background and the picture behind the buttons; the lines, beneath
    // the captions and buttons they join; the labels and pictures; then the controls.
    auto* shape1 = new QFrame(root);
    shape1->setObjectName(QStringLiteral("Shape1"));
    Fields::setBackColor(shape1, Grey);
    placeTw(shape1, 90, 90, 10155, 7935);

    LabFondo = makeLabel(root, QStringLiteral("LabFondo"), QString(), {FondoLeft, 120, FondoWidth, 6360},
                         Qt::AlignLeft, 8.25, Black, Black);

    auto* fondo = new PictureBox(root);
    fondo->setObjectName(QStringLiteral("ImagenFondo"));
    fondo->Stretch = true;
    fondo->setIgnoreClicks(true);
    fondo->moveTw(6315, 6555);
    fondo->setSizeTw(1800, 1455);
    fondo->setPicture(backgroundPicture());

    navyLine(root, 915, 6990, 7410, 6990)->setObjectName(QStringLiteral("Line5"));
    navyLine(root, 6630, 6990, 6630, 7470)->setObjectName(QStringLiteral("Line8"));
    navyLine(root, 6630, 7470, 7410, 7470)->setObjectName(QStringLiteral("Line9"));
    navyLine(root, 9375, 6735, 9375, 7710)->setObjectName(QStringLiteral("Line6"));
    navyLine(root, 15, 0, 10320, 0, 0x80000014);
    navyLine(root, 0, 0, 0, 8115, 0x80000014);
    navyLine(root, 0, 8115, 10320, 8115, 0x80000015);
    navyLine(root, 15, 8100, 10320, 8100, 0x80000010);

    Label16 = makeLabel(root, QStringLiteral("Label16"), QStringLiteral("Image"),
                        {Label16Left, Label16Top, Label16Width, Label16Height}, Qt::AlignHCenter, 9, Navy,
                        ButtonFace);
    LineImagen = navyLine(root, LineImagenX1, 150, LineImagenX2, 150, WindowColour);
    LineImagen->setObjectName(QStringLiteral("LineImagen"));
    navyLine(root, 195, 165, 195, 435, WindowColour)->setObjectName(QStringLiteral("Line7"));
    for (int i = 0; i < Thumbnails; ++i) {
        auto* p = new PictureBox(root);
        p->setObjectName(QStringLiteral("Imagen(%1)").arg(i));
        p->Stretch = true;
        p->setIgnoreClicks(true);
        p->moveTw(315, 480 + 300 * i);
        p->setSizeTw(300, 285);
        imagen_[i] = p;
    }

    makeLabel(root, QStringLiteral("Label3"), QStringLiteral("RECORDS"), {330, 6570, 1215, 195},
              Qt::AlignHCenter, 6.75, Navy, LightGrey);
    makeLabel(root, QStringLiteral("Label4"), QStringLiteral("List"), {330, 6855, 1215, 300},
              Qt::AlignHCenter, 9.75, Black, LightGrey);
    makeLabel(root, QStringLiteral("Label2"), QStringLiteral("Process"), {330, 7500, 1215, 450},
              Qt::AlignHCenter, 6.75, Black, Grey);
    makeLabel(root, QStringLiteral("LabSeleccion"), QStringLiteral("Selection"), {1890, 6660, 1215, 270},
              Qt::AlignHCenter, 8.25, Black, LightGrey);
    LabNumRegSeleccion = makeCounter(root, QStringLiteral("LabNumRegSeleccion"), QStringLiteral("0"), 2190,
                                     7080, QStringLiteral("No. of Selected Records"));
    makeCounter(root, QStringLiteral("LabCampos"), QString::number(kind_.kind->fieldsPerRecord), 2190, 7365,
                QStringLiteral("No. of Fields per Selected Record"));
    LabNumFiltros = makeCounter(root, QStringLiteral("LabNumFiltros"), QStringLiteral("0"), 2190, 7650,
                                QStringLiteral("No. of Selected Filters"));
    const char* letters[] = {"R", "F", "Fl"};
    const char* leftLetters[] = {"LabR", "LabC", "LabF"};
    const char* rightLetters[] = {"Label11", "Label12", "Label13"};
    const double tops[] = {7080, 7365, 7650};
    for (int i = 0; i < 3; ++i) {
        makeLabel(root, QString::fromLatin1(leftLetters[i]), QString::fromLatin1(letters[i]),
                  {2790, tops[i], 105, 240}, Qt::AlignHCenter, 8.25, Black, Transparent);
        makeLabel(root, QString::fromLatin1(rightLetters[i]), QString::fromLatin1(letters[i]),
                  {5910, tops[i], 105, 240}, Qt::AlignHCenter, 8.25, Black, Transparent);
    }
    makeLabel(root, QStringLiteral("Label10"), QStringLiteral("Choose Fields"), {5310, 6570, 1305, 210},
              Qt::AlignLeft, 6.75, Navy, Transparent);
    LabNumRegSeleccion1 = makeCounter(root, QStringLiteral("LabNumRegSeleccion1"), QStringLiteral("0"), 5310,
                                      7080, QStringLiteral("No. of Listed Records"));
    LabNumCampos = makeCounter(root, QStringLiteral("LabNumCampos"), QStringLiteral("0"), 5310, 7365,
                               QStringLiteral("No. of Fields per Listed Record"));
    LabNumFiltros1 = makeCounter(root, QStringLiteral("LabNumFiltros1"), QStringLiteral("0"), 5310, 7650,
                                 QStringLiteral("No. of Listed Filters"));

    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {6825, 7890, 1200, 180},
              Qt::AlignHCenter, 6.75, Navy, Transparent);
    makeLabel(root, QStringLiteral("Label14"), QStringLiteral("Expand Rows"), {8775, 6630, 1215, 210},
              Qt::AlignHCenter, 6.75, Black, LightGrey);
    makeLabel(root, QStringLiteral("Label15"), QStringLiteral("x"), {9195, 7215, 105, 240}, Qt::AlignHCenter,
              8.25, Black, Transparent);
    LabZoom = makeLabel(root, QStringLiteral("LabZoom"), QStringLiteral("1"), {9495, 7215, 525, 240},
                        Qt::AlignHCenter, 8.25, Black, LightYellow);
    LabZoom->setToolTip(QStringLiteral("Zoom No."));

    ImagenTmp = new PictureBox(root);
    ImagenTmp->setObjectName(QStringLiteral("ImagenTmp"));
    ImagenTmp->Stretch = true;
    ImagenTmp->moveTw(9240, 7080);
    ImagenTmp->setSizeTw(1005, 1005);
    ImagenTmp->hide();

    // The controls, above everything else.
    grid_ = std::make_unique<ListGrid>(root);

    VScroll = new QScrollBar(Qt::Vertical, root);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    placeTw(VScroll, ScrollLeft, 150, ListPaging::ScrollWidth, 6300);
    VScroll->setRange(1, 1);
    VScroll->setValue(1);
    VScroll->setPageStep(1);
    VScroll->setEnabled(false);
    VScroll->hide();
    grid_->setVerticalScrollBar(VScroll);

    ProgressBar = new QProgressBar(root);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    placeTw(ProgressBar, 345, 7695, 1185, 240);

    List = new QListWidget(root);
    List->setObjectName(QStringLiteral("List"));
    List->setSelectionMode(QAbstractItemView::MultiSelection);
    List->setToolTip(QStringLiteral("Fields"));
    Fields::setBackColor(List, LightGrey);
    Fields::setForeColor(List, Navy);
    {
        QPalette pal = List->palette();
        pal.setColor(QPalette::Base, vbColor(LightGrey));
        pal.setColor(QPalette::Text, vbColor(Navy));
        List->setPalette(pal);
    }
    for (size_t i = 0; i < kind_.items.size(); ++i)
        List->addItem(i < static_cast<size_t>(kind_.titles.size()) ? kind_.titles[static_cast<qsizetype>(i)]
                                                                   : kind_.items[i]->label);
    placeTw(List, 3270, 6555, 1950, 1410);

    BtnListar = makeButton(root, QStringLiteral("BtnListar"), QStringLiteral("List"), {6810, 6840, 1215, 330},
                           8.25, QStringLiteral("List the Records"));
    BtnImprimir = makeButton(root, QStringLiteral("BtnImprimir"), QStringLiteral("Print"),
                             {6810, 7320, 1215, 330}, 8.25, QStringLiteral("Print the Records"));

    HScroll = new QScrollBar(Qt::Horizontal, root);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    placeTw(HScroll, 8775, 6900, 1215, 255);
    HScroll->setRange(1, ListPaging::MaxZoom);
    HScroll->setValue(1);
    HScroll->setPageStep(1);
    HScroll->setEnabled(false);

    BtnAImagen = makeButton(root, QStringLiteral("BtnAImagen"), QStringLiteral("Zoom 5"),
                            {8775, 7605, 1215, 255}, 6.75, QStringLiteral("Zoom 5"));
    BtnAImagen->setEnabled(false);

    // A scroll bar counts a finished change: a dragged thumb when it is released.
    for (QScrollBar* bar : {VScroll, HScroll}) {
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::StrongFocus);
    }
    connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
    connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });
    connect(BtnListar, &QPushButton::clicked, this, [this] { BtnListar_Click(); });
    connect(BtnImprimir, &QPushButton::clicked, this, [this] { BtnImprimir_Click(); });
    connect(BtnAImagen, &QPushButton::clicked, this, [this] { BtnAImagen_Click(); });

    grid_->onRowKey([this](ListGrid::RowKey key) { moveCurrentRow(key); });
    grid_->onRowClicked([this](int row) {
        if (!shown_.valid || row > shown_.dataRows) return;
        currentRow_ = row;
        showCurrentRow();
    });

    setTabChain({List, BtnListar, BtnImprimir, HScroll, BtnAImagen, VScroll, grid_->view()});
}

void ListWindow::Form_Load() {
    LabNumRegSeleccion->setText(QString::number(state().ContSel));
    LabNumRegSeleccion1->setText(QString::number(state().ContSel));
    LabNumFiltros->setText(QString::number(state().ContFil));
    LabNumFiltros1->setText(QString::number(state().ContFil));
    Ocupado = false;
    PrimerRegistro = 1;
    FilasPagina = 0;
    AnchoColumnas = 0;
    NumColumnas = 0;
    PaginaActual = 0;
    CamposListados.assign(kind_.items.size(), false);
    DialogoImagen.clear();
    shown_ = ShownPage();
    printout_ = makePrintout(*List, ProgressBar, *ImagenTmp);
}

std::unique_ptr<PrintedList> ListWindow::makePrintout(QListWidget& list, QProgressBar* bar,
                                                      PictureBox& imagenTmp) {
    return std::make_unique<PrintedList>(ctx, *kind_.kind, list, bar, imagenTmp, DialogoImagen);
}

void ListWindow::Form_Unload() {
    printout_.reset();
    grid_.reset();
    imagen_.fill(nullptr);
    waiting_.fill({});
    thumbnails_.dropAll();
}

// ---------------------------------------------------------------------------------------------
// Helpers

// The number column: its design width while the numbers fit it, else as wide as the widest number.
double ListWindow::numberColumnWidth(std::int64_t widest) const {
    return std::max(Column0Width, grid_->oneLineWidth(QString::number(widest)));
}

// The columns a fill builds: those the grid has keep their widths, the others come at the grid's default.
// The number column counts as wide as the selection's last number, the widest that any page shows: every
// page is counted alike, and no page's numbers push its rows under the grid's horizontal scroll bar.
std::int64_t ListWindow::columnsWidth() const {
    const int cols = NumColumnas > 0 ? NumColumnas : grid_->Cols();
    double sum = 0;
    for (int c = 0; c < cols; ++c)
        sum += c == 0 && NumColumnas > 0 ? numberColumnWidth(data().RecordCount())
               : c < grid_->Cols()       ? grid_->ColWidth(c)
                                         : ListGrid::DefaultColWidth;
    return static_cast<std::int64_t>(sum);
}

// The grid's place at a zoom: right of the picture column when the picture is listed, and as far as the
// page bar, or the background's edge while the bar is hidden.
std::pair<double, double> ListWindow::gridPlace(int zoom, bool scrollShown) const {
    const double scrollWidth = scrollShown ? ListPaging::ScrollWidth : 0;
    if (CamposListados.back()) {
        const double left = FondoLeft + ListPaging::rowHeight(zoom) + 30;
        return {left, ScrollLeft + ListPaging::ScrollWidth - scrollWidth - left};
    }
    return {FondoLeft + 30, FondoWidth - 60 - scrollWidth};
}

// Whether the columns listed are wider than the grid that a fill at this zoom lays out. The grid is
// narrower while the page bar shows, and the bar shows from two pages on, which hangs on the records a
// page holds: where the columns fit only the wider grid, the pages at a full page decide.
bool ListWindow::overflowsAt(int zoom) const {
    const double columns = static_cast<double>(columnsWidth());
    if (NumColumnas == 0) return ListPaging::overflows(grid_->Width(), columns);
    if (ListPaging::overflows(gridPlace(zoom, false).second, columns)) return true;
    const std::int64_t pages =
        ListPaging::pageCount(data().RecordCount(), ListPaging::recordsPerPage(zoom, false));
    return pages >= 2 && ListPaging::overflows(gridPlace(zoom, true).second, columns);
}

int ListWindow::selectedCount() const {
    return static_cast<int>(List->selectedItems().size());
}

// Also forgets every thumbnail still waiting for its picture: the page they belong to is gone.
void ListWindow::clearThumbnails(int last) {
    for (int i = 0; i <= std::min(last, Thumbnails - 1); ++i)
        if (!imagen_[i]->picture().isNull()) imagen_[i]->clearPicture();
    waiting_.fill({});
    thumbnails_.dropQueued();
}

void ListWindow::setLineImagenEnd(double x2) {
    lineImagenX2_ = x2;
    placeTw(LineImagen, LineImagenX1, 150, x2 - LineImagenX1, TwipsPerPixel);
}

// The page bar for the selection at perPage records a page: enabled, its last page, shown only when
// there is more than one. The data control ends on the selection's last record.
void ListWindow::setPageBar(int perPage) {
    DataControl& d = data();
    VScroll->setEnabled(true);
    d.MoveLast();
    const std::int64_t pages = ListPaging::pageCount(d.RecordCount(), perPage);
    if (pages < 2) {
        VScroll->setMaximum(1);
        VScroll->hide();
    } else {
        VScroll->setMaximum(static_cast<int>(std::min<std::int64_t>(pages, std::numeric_limits<int>::max())));
        VScroll->show();
    }
}

// A listing starts: the page bar back on page 1 and held still (Ocupado), the zoom bar and Zoom 5 enabled,
// the grid and the thumbnails emptied.
void ListWindow::startListing() {
    VScroll->setEnabled(false);
    Ocupado = true;
    VScroll->setMaximum(1);
    VScroll->setValue(1);
    HScroll->setEnabled(true);
    BtnAImagen->setEnabled(true);
    grid_->setRows(0);
    shown_ = ShownPage();
    currentRow_ = 1;
    grid_->setCurrentRow(0);
    clearThumbnails(FilasPagina);
}

// The columns listed are the fields chosen in the list, each of its own but the picture (the last field);
// the grid keeps only its number column, at its design width.
void ListWindow::takeListedColumns() {
    const int n = static_cast<int>(kind_.items.size());
    NumColumnas = 1;
    for (int i = 0; i < n; ++i) {
        CamposListados[i] = List->item(i)->isSelected();
        if (CamposListados[i] && i < n - 1) ++NumColumnas;
    }
    grid_->setCols(1);
    grid_->setColWidth(0, Column0Width);
}

// ---------------------------------------------------------------------------------------------
// Listing, zoom and restore

void ListWindow::BtnListar_Click() {
    const int selected = selectedCount();
    LabNumCampos->setText(QString::number(selected));
    NumColumnas = 0;
    const int n = static_cast<int>(kind_.items.size());
    std::vector<bool>& kept = chosen();
    if (data().RecordCount() == 0 || selected == 0) {
        // Nothing to list: the window goes back to its design layout and forgets the kept choice.
        VScroll->setEnabled(false);
        HScroll->setEnabled(false);
        BtnAImagen->setEnabled(false);
        VScroll->hide();
        Label16->show();
        LineImagen->show();
        placeTw(Label16, Label16Left, Label16Top, Label16Width, Label16Height);
        setLineImagenEnd(LineImagenX2);
        grid_->setLeft(ListGrid::DesignLeft);
        grid_->setWidth(ListGrid::DesignWidth);
        grid_->setRows(0);
        shown_ = ShownPage();
        currentRow_ = 1;
        grid_->setCurrentRow(0);
        grid_->setCols(0);
        clearThumbnails(Thumbnails - 2);
        for (int i = 0; i < n; ++i) {
            CamposListados[i] = false;
            kept[i] = false;
        }
        return;
    }
    PrimerRegistro = 1;
    startListing();
    takeListedColumns();
    std::copy(CamposListados.begin(), CamposListados.end(), kept.begin());
    state().MemoLisPosicion = 1;
    state().MemoLisPosicion2 = HScroll->value();
    VScroll->setEnabled(true);
    Ocupado = false;
    VScroll_Change();
}

void ListWindow::HScroll_Change() {
    if (keepingShown_) return;
    const int z = HScroll->value();
    state().MemoLisPosicion2 = z;
    AnchoColumnas = columnsWidth();
    const bool overflow = overflowsAt(z);
    if (ListPaging::forcesZoom19(z, overflow)) {
        HScroll->setValue(ListPaging::MaxZoom - 1);
        return;
    }
    PaginaActual = ListPaging::pageOfRecord(PrimerRegistro, z, overflow);
    VScroll_Change();
    // Only now: the page fill tells a zoom change by LabZoom still showing the previous zoom.
    LabZoom->setText(QString::number(HScroll->value()));
}

void ListWindow::BtnAImagen_Click() {
    HScroll->setValue(5);
}

void ListWindow::BtnImprimir_Click() {
    if (selectedCount() == 0) return;
    printout_->BtnImprimir_Click();
}

void ListWindow::CargaReg() {
    const FailureReport load;
    std::vector<bool>& kept = chosen();
    if (std::none_of(kept.begin(), kept.end(), [](bool b) { return b; })) {
        BtnListar_Click();
        return;
    }
    startListing();
    const int n = static_cast<int>(kind_.items.size());
    for (int i = 0; i < n; ++i)
        if (kept[i]) List->item(i)->setSelected(true);
    LabNumCampos->setText(QString::number(selectedCount()));
    takeListedColumns();
    Ocupado = true;
    HScroll->setEnabled(true);
    HScroll->setValue(std::clamp(state().MemoLisPosicion2, 1, ListPaging::MaxZoom));
    // The page count of the columns listed, as the fill will count it.
    AnchoColumnas = columnsWidth();
    const int z = HScroll->value();
    const int perPage = ListPaging::recordsPerPage(z, overflowsAt(z), grid_->Height());
    FilasPagina = perPage + 1;
    if (data().RecordCount() == 0) {
        VScroll->setEnabled(false);
        return;
    }
    setPageBar(perPage);
    Ocupado = false;
    const std::int64_t page = ListPaging::clampPage(state().MemoLisPosicion, VScroll->maximum());
    if (VScroll->value() == page)
        VScroll_Change();
    else
        VScroll->setValue(static_cast<int>(page));
}

// ---------------------------------------------------------------------------------------------
// The page fill

void ListWindow::VScroll_Change() {
    if (Ocupado) return;
    const int z = HScroll->value();
    // Every fill counts the columns it lists, on the grid it lays out: a page never reaches under the
    // grid's horizontal scroll bar, and every page holds as many records as the page count assumed.
    AnchoColumnas = columnsWidth();
    const bool overflow = overflowsAt(z);
    if (ListPaging::forcesZoom19(z, overflow)) {
        // No record row would fit; the zoom handler, run by this change, fills the page at zoom 19.
        HScroll->setValue(ListPaging::MaxZoom - 1);
        return;
    }
    Ocupado = true;
    const int perPage = ListPaging::recordsPerPage(z, overflow, grid_->Height(), ListPaging::ScrollWidth);
    FilasPagina = perPage + 1;
    const std::int64_t p0 = VScroll->value();
    DataControl& d = data();
    if (d.RecordCount() == 0) {
        VScroll->setEnabled(false);
        return;
    }
    setPageBar(perPage);
    const std::int64_t records = d.RecordCount();
    PaginaActual = ListPaging::clampPage(PaginaActual, VScroll->maximum());
    if (val(LabZoom->text()) != z) {
        // A zoom change: the page that holds the record that headed the page before it.
        VScroll->setValue(static_cast<int>(PaginaActual));
    } else {
        VScroll->setValue(static_cast<int>(std::min<std::int64_t>(p0, VScroll->maximum())));
        PrimerRegistro = ListPaging::firstRecord(VScroll->value(), z, overflow);
    }
    const std::int64_t page = VScroll->value();
    Ocupado = false;
    if (NumColumnas == 0) {
        state().MemoLisPosicion = page;
        return;
    }

    // The page's rows are read before the grid changes: a read that fails leaves the page shown as it was.
    const int rows = static_cast<int>(ListPaging::gridRows(records, perPage, page));
    std::vector<ListRow> read(static_cast<size_t>(std::max(rows - 1, 0)));
    // The bar is painted row by row only once a fill turns out slow (pictures on a slow disk): a
    // quick fill would spend more time painting it than filling the page.
    QElapsedTimer slow;
    slow.start();
    ProgressBar->setUpdatesEnabled(false);
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(std::max(rows - 1, 0));
    // A page that cannot be read puts back the bars of the page shown before its failure is told, so that
    // behind the message they name the page the grid still shows.
    bool readWhole = false;
    ctx.module1.readOrReport(
        [&] {
            Database::ReadTransaction onePage(ctx.db);
            for (int r = 1; r < rows; ++r) {
                if (!ProgressBar->updatesEnabled() && slow.elapsed() > 100)
                    ProgressBar->setUpdatesEnabled(true);
                ProgressBar->setValue(r);
                d.setAbsolutePosition((page - 1) * perPage + r - 1);
                read[static_cast<size_t>(r - 1)] = readRow(r);
            }
            readWhole = true;
        },
        [&] {
            if (readWhole) return;
            ProgressBar->setUpdatesEnabled(true);
            ProgressBar->setValue(0);
            keepShownPage();
        });
    if (!readWhole) return;
    state().MemoLisPosicion = page;

    clearThumbnails(Thumbnails - 2);
    grid_->beginFill();
    grid_->setRows(0);
    grid_->setCols(NumColumnas);
    grid_->setRows(rows);
    // The page's numbers whole: its last is its widest.
    grid_->setColWidth(0, numberColumnWidth((page - 1) * perPage + rows - 1));
    layOut(z);

    grid_->setFixedRows(1);
    grid_->setText(0, 0, ctx.formBasesDatos.EtiNumero);
    grid_->setCellForeColor(0, 0, Navy);
    const int n = static_cast<int>(kind_.items.size());
    for (int j = 0, c = 1; j < n - 1; ++j) {
        if (!CamposListados[j]) continue;
        grid_->setCellForeColor(0, c, Navy);
        grid_->setText(0, c, List->item(j)->text());
        ++c;
    }
    // The page's thumbnails not yet decoded show the placeholder, and their decodes start once the page is
    // painted: started one by one as the rows are shown, they would take the processor from the fill and its
    // paint.
    thumbnails_.hold();
    for (int r = 1; r < rows; ++r) {
        grid_->setRowHeight(r, ListPaging::rowHeight(z));
        showRow(r, (page - 1) * perPage + r, z, read[static_cast<size_t>(r - 1)]);
    }
    thumbnails_.startAfterRepaints();
    if (d.AbsolutePosition() != records - 1) {
        // Records follow this page.
        grid_->setRows(rows + 1);
        grid_->setRowHeight(rows, ListPaging::rowHeight(z));
        grid_->setCellBackColor(rows, 0, ButtonFace);
    }
    shown_.dataRows = rows - 1;
    showCurrentRow();
    grid_->endFill();
    ProgressBar->setUpdatesEnabled(true);
    ProgressBar->setValue(0);
    shown_ = {true,
              z,
              page,
              PrimerRegistro,
              PaginaActual,
              d.AbsolutePosition(),
              FilasPagina,
              VScroll->maximum(),
              !VScroll->isHidden(),
              rows - 1};
}

void ListWindow::showCurrentRow() {
    currentRow_ = std::clamp(currentRow_, 1, std::max(shown_.dataRows, 1));
    grid_->setCurrentRow(shown_.dataRows > 0 ? currentRow_ : 0);
}

void ListWindow::moveCurrentRow(ListGrid::RowKey key) {
    if (!shown_.valid || Ocupado) return;
    using Key = ListGrid::RowKey;
    const std::int64_t page = shown_.page, pages = VScroll->maximum();
    const int before = currentRow_;
    std::int64_t to = page;
    switch (key) {
    case Key::Up:
        if (currentRow_ > 1)
            --currentRow_;
        else if (page > 1) {
            --to;
            currentRow_ = FilasPagina - 1;
        }
        break;
    case Key::Down:
        if (currentRow_ < shown_.dataRows)
            ++currentRow_;
        else if (page < pages) {
            ++to;
            currentRow_ = 1;
        }
        break;
    case Key::PageUp:
        if (page > 1)
            --to;
        else
            currentRow_ = 1;
        break;
    case Key::PageDown:
        if (page < pages)
            ++to;
        else
            currentRow_ = shown_.dataRows;
        break;
    case Key::First:
        to = 1;
        currentRow_ = 1;
        break;
    case Key::Last:
        to = pages;
        currentRow_ = std::numeric_limits<int>::max();
        break;
    }
    if (to != page) {
        // The page bar's own change: the page fill, which brings the current row into the new page.
        VScroll->setValue(static_cast<int>(to));
        // A page that could not be read leaves the grid on the page it showed.
        if (shown_.page != to) currentRow_ = before;
    }
    showCurrentRow();
}

// After a page whose reads failed (and were reported): the grid goes on showing the page it showed, and the
// bars, the zoom and the kept page are put back on it; a grid that showed no page stays empty.
void ListWindow::keepShownPage() {
    if (!shown_.valid) return;
    Ocupado = true;
    keepingShown_ = true;
    VScroll->setMaximum(shown_.pages);
    VScroll->setVisible(shown_.pageBarShown);
    VScroll->setValue(static_cast<int>(shown_.page));
    HScroll->setValue(shown_.zoom);
    LabZoom->setText(QString::number(shown_.zoom));
    keepingShown_ = false;
    Ocupado = false;
    KindState& s = state();
    s.MemoLisPosicion = shown_.page;
    s.MemoLisPosicion2 = shown_.zoom;
    PrimerRegistro = shown_.primerRegistro;
    PaginaActual = shown_.paginaActual;
    FilasPagina = shown_.filasPagina;
    DataControl& d = data();
    if (shown_.lastRecord >= 0 && shown_.lastRecord < d.RecordCount())
        d.setAbsolutePosition(shown_.lastRecord);
}

// The grid's new place, size and rows reach the screen together at the end of the fill, so the grid
// and the picture column's title need not be hidden while they move.
void ListWindow::layOut(int zoom) {
    placeTw(Label16, Label16Left, Label16Top, ListPaging::thumbnailSide(zoom), Label16Height);
    setLineImagenEnd(LineImagenX1 + FondoWidth);
    const auto [left, width] = gridPlace(zoom, !VScroll->isHidden());
    grid_->setLeftAndWidth(left, width);
    const bool picture = CamposListados.back();
    Label16->setVisible(picture);
    LineImagen->setVisible(picture);
    grid_->setVisible(true);
}

ListWindow::ListRow ListWindow::readRow(int) {
    DataControl& d = data();
    ListRow read;
    const int n = static_cast<int>(kind_.items.size());
    for (int i = 0; i < n - 1; ++i)
        if (CamposListados[i])
            read.cells << listedText(*kind_.items[i], ListCells::Grid,
                                     [&d](const QString& column) { return d.fieldText(column); });
    if (CamposListados.back()) read.picture = d.fieldText(kind_.items.back()->name);
    return read;
}

void ListWindow::showRow(int row, std::int64_t record, int zoom, const ListRow& read) {
    for (int c = 0; c < read.cells.size(); ++c)
        grid_->setText(row, c + 1, read.cells[c]);
    if (CamposListados.back() && !read.picture.isEmpty()) showThumbnail(row, read.picture, zoom);
    grid_->setCellBackColor(row, 0, NumberBack);
    grid_->setText(row, 0, QString::number(record));
}

void ListWindow::showThumbnail(int row, const QString& path, int zoom) {
    const int index = row - 1;
    DialogoImagen = path;
    const double side = ListPaging::thumbnailSide(zoom);
    const ThumbnailCache::Answer found = thumbnails_.request(path, side);
    switch (found.status) {
    case ThumbnailCache::Status::Ready:
        placeThumbnail(index, zoom, found.thumbnail);
        break;
    case ThumbnailCache::Status::None:
        // As the picture loader does with a file it cannot load: no picture, the size it had, no name.
        DialogoImagen.clear();
        placeThumbnail(index, zoom, std::nullopt);
        break;
    case ThumbnailCache::Status::Pending:
        waiting_[index] = {found.key, zoom};
        placeThumbnail(index, zoom, Thumbnail{thumbnailPlaceholder(), side, side});
        break;
    }
}

// Thumbnail index shows its picture fitted and centred on its row, or no picture at the size it had.
void ListWindow::placeThumbnail(int index, int zoom, const std::optional<Thumbnail>& thumbnail) {
    PictureBox* p = imagen_[index];
    double width = p->WidthTw, height = p->HeightTw;
    if (thumbnail) {
        p->setPicture(thumbnail->image);
        width = thumbnail->width;
        height = thumbnail->height;
    } else if (!p->picture().isNull()) {
        p->clearPicture();
    }
    p->setGeometryTw(ListPaging::thumbnailLeft(FondoLeft, zoom, width),
                     ListPaging::thumbnailTop(index + 1, zoom, height), width, height);
    p->show();
}

void ListWindow::thumbnailReady(const QString& key, const std::optional<Thumbnail>& thumbnail) {
    for (int i = 0; i < Thumbnails; ++i) {
        if (!imagen_[i] || waiting_[i].key != key) continue;
        // DialogoImagen is left alone: the printout may be using it while the windows repaint.
        const Waiting done = std::exchange(waiting_[i], {});
        placeThumbnail(i, done.zoom, thumbnail);
    }
}
