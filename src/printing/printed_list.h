#pragma once

#include "print_surface.h"

#include "pictures/pictures_ahead.h"
#include "platform/long_work.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class PictureBox;
class DataControl;
class DataForm;
struct ColumnDef;
struct PrintJob;
class QListWidget;
class QProgressBar;
struct KindDef;

// The printout behind the Print button of a kind's List - Print window (BtnImprimir_Click): the
// kind's whole current selection, from its first record, with the fields chosen in the window's
// List. Page 1 carries the banner, the page number, the kind's name and the summary lines
// (selection, filters, order, printed fields); every record follows with its number, its picture
// when "Image" is chosen and its fields, word-wrapped beside and below the picture; every later
// page carries its number. The window makes one when it loads.
//
// The pictures of the records to come are read ahead while the records before them are printed, on the
// readers side by side (PicturesReadAhead at most, pictures_ahead.h), and each is printed with its record as
// it would be read in its turn; what is read ahead goes with the printout however it ends, its reads stopped.
//
// A kind whose records show fields of other records (the Recording) gives its own order text, looks
// its links up when a record begins, and gives the record's picture path and line.
class PrintedList {
  public:
    // The window's controls it uses: the field list, the progress bar, the hidden picture control that
    // scales each record's picture (1005 x 1005 twips at design; it keeps the last picture printed) and
    // the picture dialog's file name ("" after a file that did not load).
    PrintedList(AppContext& ctx, const KindDef& kind, QListWidget& List, QProgressBar* ProgressBar,
                PictureBox& ImagenTmp, QString& DialogoImagen);
    virtual ~PrintedList();

    // BtnImprimir_Click: nothing when no field is chosen; Cancel in the print setup dialog prints
    // nothing and says nothing. A failure ends the document, sets the progress bar to 0 and shows
    // "Has occurred Error: " and its number once. A printout to a PDF file that stops keeps the file only
    // when it holds a record, and the message says which records and pages it holds; a failure of the
    // file itself leaves nothing written to it. While it prints, the windows repaint as the progress
    // bar moves, and what the user does meanwhile is done once it ends.
    void BtnImprimir_Click();

    // Opens the printer the user chooses in the print setup dialog (a printer the system knows or
    // a PDF file); null when the user cancelled. Tests give a printer of their own.
    std::function<std::shared_ptr<PrintSurface>()> openPrinter;

    // The pictures of the coming records read ahead while the records before them are printed, at most, on
    // the readers side by side (PicturesAhead), and the records read ahead of the one printed, at most.
    static constexpr std::size_t PicturesReadAhead = 8;
    static constexpr std::size_t RecordsReadAhead = 128;

    // Print state, set afresh by every printout.
    int PaginaImpresion = 1;
    int MargenIzquierdo = 904;
    int XTexto = 0;
    int YLimite = 800;

  protected:
    bool chosen(int item) const;
    QListWidget& list() const { return List_; }
    // The order line's value: "/ field / direction /".
    virtual QString orderText() const;
    // Called when the data control stands on the record, before its picture and line.
    virtual void readRecord(std::int64_t) {}
    // The record's picture path ("" for none), asked for every record: it needs room for its picture.
    virtual QString picturePath();
    // The record's line: " n- /" and its chosen fields.
    virtual QString recordLine(std::int64_t index);

  private:
    // A record read before its turn: what it prints, or what kept it from being read (thrown at its turn,
    // where reading it in its turn would have thrown it).
    struct Coming {
        QString path;                                 // its picture's
        std::optional<PicturesAhead::Ticket> picture; // read ahead when its picture is printed
        QString line;
        std::exception_ptr unread, lineUnread;
    };

    void print(PrintJob& job);
    // Reads the records to come, from the next one on: only the next when no picture is printed, else those
    // whose pictures fit in what is read ahead.
    void readAhead(DataControl& data);
    void header(PrintJob& job);
    void record(PrintJob& job, DataControl& data, std::int64_t index);
    void imprimir(PrintJob& job, const QString& text);
    QString stop(PrintJob& job);
    void setProgress(std::int64_t value);
    // The windows repainted now and then while it prints.
    void keepPainted();
    QString titlesText();
    QString piece(DataForm& form, const ColumnDef& column) const;

    AppContext& ctx_;
    const KindDef& kind_;
    QListWidget& List_;
    QProgressBar* ProgressBar_;
    PictureBox& ImagenTmp;
    QString& DialogoImagen;
    std::vector<const ColumnDef*> columns_; // the List's items, "Image" last
    std::optional<LongWork> work_;          // while it prints
    std::int64_t count_ = 0;                // the records of the printout
    std::int64_t printed_ = 0;              // the records printed whole so far
    std::deque<Coming> coming_;             // read ahead, in order, from the one printed next
    std::int64_t nextRead_ = 0;             // the record read ahead next
    std::unique_ptr<PicturesAhead> ahead_;  // while it prints
};

// The print setup dialog through the platform seam, then the printer chosen; null on Cancel.
std::shared_ptr<PrintSurface> openSystemPrinter(AppContext& ctx);
