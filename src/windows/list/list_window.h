#pragma once

// The List - Print window of a kind (FormReg1LisCompositor ... FormReg2LisInternet): shows the kind's
// current selection page by page in the grid Tabla, with the fields chosen in List, a row zoom of 1 to
// 20 and a thumbnail of each record's picture left of the grid; keeps the choice, page and zoom for the
// kind across window switches.
//
//   CargaReg()          the public load procedure (CargaReg<group>Lis<Kind>): restores the kept choice,
//                       zoom and page, fitted to the selection as it now is, and fills that page
//   BtnListar_Click()   "List": lists the selection from page 1 with the items selected in List, or
//                       empties the window when nothing is selected or the selection has no record
//   HScroll_Change()    the row zoom changed: the record heading the page stays on the page shown
//   BtnAImagen_Click()  "Zoom 5"
//   VScroll_Change()    the page fill: shows the page of VScroll, or after a zoom change PaginaActual
//   BtnImprimir_Click() "Print": does nothing when no item is selected, else prints the selection
//                       with the chosen items (the printed list, printing/printed_list.h)
//   moveCurrentRow(key) a grid key: Up and Down move the current row, Page Up and Page Down the page,
//                       Home and End to the selection's first and last record; a move past the page's
//                       first or last row turns the page as the page bar does (its change handler fills
//                       the page), reading no more than that page
//
// The scroll bars' change handlers run whenever their value changes, also when code sets it; Ocupado
// makes the page fill return at once while List or the restore set the bars up.
//
// The Recording's window (recording/recording_list_window.h) is this window with a row fill and a
// printout of its own.

#include "core/app_window.h"
#include "list_grid.h"
#include "list_kinds.h"
#include "thumbnails.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DataControl;
class DataForm;
struct KindState;
class PictureBox;
class PrintedList;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;

class ListWindow : public AppWindow {
    Q_OBJECT
  public:
    static constexpr int Thumbnails = 22;
    // LabFondo, the dark background of grid and thumbnails; the page bar's left edge and width.
    static constexpr double FondoLeft = 165, FondoWidth = 9990, ScrollLeft = 9885;

    ListWindow(AppContext& ctx, const ListKind& kind);
    ~ListWindow() override;

    const ListKind& kind() const { return kind_; }

    void CargaReg() override;
    void BtnListar_Click();
    void HScroll_Change();
    void BtnAImagen_Click();
    void VScroll_Change();
    void BtnImprimir_Click();
    void moveCurrentRow(ListGrid::RowKey key);

    // Form-level state: set by Form_Load, lost when the window unloads.
    bool Ocupado = false;
    int FilasPagina = 0;              // rows of a full page, header included
    std::int64_t AnchoColumnas = 0;   // sum of the widths of the columns listed, twips
    int NumColumnas = 0;              // grid columns of the listing; 0 when nothing is listed
    std::vector<bool> CamposListados; // the items listed, in List order; the last is the picture
    std::int64_t PaginaActual = 0;    // the page to show after a zoom change
    std::int64_t PrimerRegistro = 1;  // number of the record heading the page last chosen
    QString DialogoImagen;            // the file name handed to the picture loader

    // The grid and the thumbnails (valid while the window is loaded).
    ListGrid* grid() const { return grid_.get(); }
    PictureBox* Imagen(int index) const { return imagen_[index]; }
    ThumbnailCache& thumbnails() { return thumbnails_; }
    // The right end of the picture column's top line, in twips.
    double lineImagenX2() const { return lineImagenX2_; }
    // The printout behind the Print button (valid while the window is loaded).
    PrintedList* printout() const { return printout_.get(); }

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;

    // What a row of the page shows: the listed columns' texts and the path of the picture.
    struct ListRow {
        QStringList cells;
        QString picture;
    };
    // Reads the row of the data control's current record (row is its row of the page, from 1). Throws
    // DbError. The kinds whose rows show other records' fields read a row and print in their own way.
    virtual ListRow readRow(int row);
    virtual std::unique_ptr<PrintedList> makePrintout(QListWidget& list, QProgressBar* bar,
                                                      PictureBox& imagenTmp);
    // The row's thumbnail: from the cache at once, else the placeholder until the picture is decoded.
    void showThumbnail(int row, const QString& path, int zoom);

  private:
    DataForm& form() const;
    DataControl& data() const;
    KindState& state() const;
    std::vector<bool>& chosen() const;
    double numberColumnWidth(std::int64_t widest) const;
    std::int64_t columnsWidth() const;
    std::pair<double, double> gridPlace(int zoom, bool scrollShown) const;
    bool overflowsAt(int zoom) const;
    int selectedCount() const;
    void clearThumbnails(int last);
    void placeThumbnail(int index, int zoom, const std::optional<Thumbnail>& thumbnail);
    void thumbnailReady(const QString& key, const std::optional<Thumbnail>& thumbnail);
    void setLineImagenEnd(double x2);
    void setPageBar(int perPage);
    void startListing();
    void takeListedColumns();
    void layOut(int zoom);
    void showRow(int row, std::int64_t record, int zoom, const ListRow& read);
    void keepShownPage();

    // A thumbnail whose picture is being decoded: the cache's key and the zoom it was asked at.
    struct Waiting {
        QString key;
        int zoom = 0;
    };

    // The page the grid shows, as its fill left the bars and the kept state: a fill whose reads fail puts
    // them back, and the grid goes on showing it. Not valid while the grid shows no page.
    struct ShownPage {
        bool valid = false;
        int zoom = 0;
        std::int64_t page = 0, primerRegistro = 1, paginaActual = 0, lastRecord = 0;
        int filasPagina = 0, pages = 1;
        bool pageBarShown = false;
        int dataRows = 0; // records on the page
    };
    ShownPage shown_;
    bool keepingShown_ = false; // the bars are being put back: their handlers do nothing
    // The grid's current row: a data row of the page shown (from 1), brought into the page at each fill.
    int currentRow_ = 1;
    void showCurrentRow();

    const ListKind& kind_;
    ThumbnailCache thumbnails_;
    std::array<Waiting, Thumbnails> waiting_{};

    std::unique_ptr<ListGrid> grid_;
    std::unique_ptr<PrintedList> printout_;
    PictureBox* ImagenTmp = nullptr;
    std::array<PictureBox*, Thumbnails> imagen_{};
    QLabel* LabFondo = nullptr;
    QLabel* Label16 = nullptr;
    QWidget* LineImagen = nullptr;
    double lineImagenX2_ = 1680;
    QScrollBar* VScroll = nullptr;
    QScrollBar* HScroll = nullptr;
    QLabel* LabZoom = nullptr;
    QListWidget* List = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* BtnListar = nullptr;
    QPushButton* BtnImprimir = nullptr;
    QPushButton* BtnAImagen = nullptr;
    QLabel* LabNumRegSeleccion = nullptr;
    QLabel* LabNumFiltros = nullptr;
    QLabel* LabNumRegSeleccion1 = nullptr;
    QLabel* LabNumCampos = nullptr;
    QLabel* LabNumFiltros1 = nullptr;
};
