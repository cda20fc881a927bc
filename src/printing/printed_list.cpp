#include "printed_list.h"

#include "core/app_context.h"
#include "data/errors.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "print_service/print_support_route.h"
#include "print_text.h"
#include "printed_fields.h"
#include "qt_print_surface.h"

#include <QListWidget>
#include <QPrinter>
#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

namespace {

constexpr std::uint32_t Navy = 0x800000;
constexpr std::uint32_t Black = 0;
constexpr int YInicio = 800;
constexpr int PictureBoxSize = 1191;
// The printed picture is decoded with this many pixels for each pixel of the screen (about 600 dots
// an inch), so that paper shows it as sharp as the printer can.
constexpr double PrintDetail = 6;

int whole(double twips) {
    return static_cast<int>(std::nearbyint(twips));
}

void font(PrintSurface& P, double size, bool bold, std::uint32_t colour) {
    P.setFontSize(size);
    P.setFontBold(bold);
    P.setForeColor(colour);
}

} // namespace

std::shared_ptr<PrintSurface> openSystemPrinter(AppContext& ctx) {
    // The printer and its dialog ask the print service on this thread: it is asked first, off this thread,
    // while the windows repaint and keep the user's input for after, and what they ask reaches only what it
    // answered.
    std::optional<LongWork> asking(std::in_place);
    const PrintSupportRoute route([&asking] { asking->step(); }, ctx.platform.printServiceBound(),
                                  [] { return LongWork::closeAsked(); });
    asking.reset();
    // The user asked to close the program meanwhile: the asking ended then, and the program closes now, with
    // no dialog opened first.
    if (LongWork::closeAsked()) return nullptr;
    // Its printers cannot be chosen: said once, and a PDF file can still be made, a printout whose own
    // failures are told too.
    if (route.service() == PrintSupportRoute::Service::Silent) {
        const FailureReport own(FailureReport::OwnAction);
        FailureReport::tell(ctx.platform,
                            ctx.formBasesDatos.printerErrorMessage(PrintErrNo::PrintServiceUnreachable));
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!ctx.platform.printSetup(*printer)) return nullptr;
    return std::make_shared<QtPrintSurface>(std::move(printer), &ctx.platform);
}

PrintedList::PrintedList(AppContext& ctx, const KindDef& kind, QListWidget& List, QProgressBar* ProgressBar,
                         PictureBox& ImagenTmp, QString& DialogoImagen)
    : ctx_(ctx), kind_(kind), List_(List), ProgressBar_(ProgressBar), ImagenTmp(ImagenTmp),
      DialogoImagen(DialogoImagen) {
    openPrinter = [&ctx] { return openSystemPrinter(ctx); };
    columns_ = kind.listItems();
}

PrintedList::~PrintedList() = default;

void PrintedList::BtnImprimir_Click() {
    if (List_.selectedItems().isEmpty()) return;
    std::shared_ptr<PrintSurface> printer = openPrinter();
    if (!printer) return;
    // The printout runs in this click: the windows stay painted, and what the user does meanwhile is done
    // once it ends.
    struct Working {
        std::optional<LongWork>& work;
        ~Working() { work.reset(); }
    } working{work_};
    work_.emplace();
    // The print dialog is gone from the screen before the first page.
    work_->step(true);
    PrintSurface& P = *printer;
    // The name the printer's queue shows for the job.
    P.setTitle(QStringLiteral("Tavorindela - ") + kind_.select.title);
    P.whileHandingOver = [this] { keepPainted(); };
    PrintJob job{P, ctx_.platform,
                 [this, &P](int number) {
                     return ctx_.formBasesDatos.printerErrorMessage(number, P.outputFile(), P.printerName(),
                                                                    P.spoolFolder());
                 },
                 [this](int number) { return ctx_.formBasesDatos.errorMessage(number); }};
    try {
        print(job);
    } catch (const PrintError& e) {
        const QString left = stop(job);
        job.reportFailure(e.number, left);
    } catch (const DbError& e) {
        const QString left = stop(job);
        job.reportDatabaseFailure(e.number(), left);
    }
}

// Ends a printout that failed. What was printed so far still comes out; a file that would hold no record
// is not left behind. Returns what the user is told of what came out: of the file printed to, what it holds;
// of a printer, nothing, unless the print service did not take what was printed; and nothing after a
// failure of the printer itself, which tells its own (a file's failure leaves nothing written to it).
QString PrintedList::stop(PrintJob& job) {
    PrintSurface& P = job.Printer;
    const QString file = P.outputFile();
    QString left;
    if (!P.failed()) {
        if (!file.isEmpty() && printed_ == 0) {
            left = ctx_.formBasesDatos.printedFileSentence(file, 0, count_, PaginaImpresion);
        } else {
            try {
                P.EndDoc();
                if (!file.isEmpty())
                    left = ctx_.formBasesDatos.printedFileSentence(file, printed_, count_, PaginaImpresion);
            } catch (const PrintError& e) {
                // The file could not be completed, or the printer's document was not taken: its own failure
                // follows.
                left = job.errorMessage(e.number);
            }
        }
    }
    P.abandon();
    setProgress(0);
    return left;
}

void PrintedList::setProgress(std::int64_t value) {
    if (ProgressBar_) ProgressBar_->setValue(static_cast<int>(std::min<std::int64_t>(value, INT_MAX)));
    keepPainted();
}

void PrintedList::keepPainted() {
    if (work_) work_->step();
}

void PrintedList::imprimir(PrintJob& job, const QString& text) {
    ImprimirTexto(job, text, XTexto, MargenIzquierdo, YLimite, whole(ImagenTmp.WidthTw), YInicio,
                  PaginaImpresion);
    // ImprimirTexto has told the user; the printout stops at once.
    if (job.Printer.failed()) throw PrintError{job.Printer.failureNumber()};
}

bool PrintedList::chosen(int item) const {
    const QListWidgetItem* it = List_.item(item);
    return it && it->isSelected();
}

void PrintedList::print(PrintJob& job) {
    // The records are read under one shared lock of the file, not one for each read: nothing is written
    // while the printout runs.
    printed_ = 0;
    count_ = 0;
    PaginaImpresion = 1;
    Database::ReadTransaction wholePrintout(ctx_.db);
    // What was read ahead goes with the printout, however it ends: the reads under way are stopped.
    struct ReadingAhead {
        PrintedList& list;
        ~ReadingAhead() {
            list.ahead_.reset();
            list.coming_.clear();
        }
    } readingAhead{*this};
    ahead_ = std::make_unique<PicturesAhead>(PictureBoxSize, PictureBoxSize, PrintDetail, PicturesReadAhead);
    coming_.clear();
    nextRead_ = 0;
    MargenIzquierdo = 904;
    XTexto = whole(ImagenTmp.WidthTw + 904 + 200);
    YLimite = 800;
    header(job);

    DataControl& data = ctx_.dataForm(kind_.group).Data(kind_.dataIndex);
    font(job.Printer, 9, false, Black);
    count_ = data.RecordCount();
    if (ProgressBar_) {
        // A maximum of 0 would make the bar a busy animation.
        ProgressBar_->setRange(0, static_cast<int>(std::clamp<std::int64_t>(count_, 1, INT_MAX)));
        ProgressBar_->setValue(0);
    }
    for (std::int64_t i = 0; i < count_; ++i) {
        record(job, data, i);
        printed_ = i + 1;
    }
    job.Printer.EndDoc();
    setProgress(0);
}

void PrintedList::header(PrintJob& job) {
    PrintSurface& P = job.Printer;
    const KindState& state = ctx_.dataForm(kind_.group).state(kind_.dataIndex);

    const QString banner = QStringLiteral("- Tavorindela -");
    font(P, 8, false, Navy);
    P.CurrentY = 440;
    P.CurrentX = (P.ScaleWidth() - P.TextWidth(banner)) / 2;
    P.Print(banner, false);
    const QString page = QStringLiteral("- %1 -").arg(PaginaImpresion);
    P.setForeColor(Black);
    P.CurrentX = P.ScaleWidth() - P.TextWidth(page) - 904;
    P.Print(page, true);
    for (int i = 0; i < 4; ++i)
        P.Print();

    P.CurrentX = 904;
    font(P, 14, true, Navy);
    P.Print(QLatin1Char('\'') + kind_.select.title + QLatin1Char('\''), true);
    P.Print();

    P.CurrentX = 904;
    font(P, 8, false, Black);
    P.Print(QStringLiteral("Selection:   "), false);
    font(P, 9, false, Navy);
    P.Print(QStringLiteral("/ %1 R / %2 F / %3 Fl /")
                .arg(state.ContSel)
                .arg(kind_.fieldsPerRecord)
                .arg(state.ContFil),
            true);

    if (!state.MemoSelValorFiltro.isEmpty()) {
        P.CurrentX = 904;
        font(P, 8, false, Black);
        P.Print(QStringLiteral("Filters:   "), false);
        font(P, 9, false, Navy);
        imprimir(job, QStringLiteral("/ ") + state.MemoSelValorFiltro + QStringLiteral(" /"));
        P.Print();
    }

    P.CurrentX = 904;
    font(P, 8, false, Black);
    P.Print(QStringLiteral("Order:   "), false);
    font(P, 9, false, Navy);
    P.Print(orderText(), true);

    P.CurrentX = 904;
    font(P, 8, false, Black);
    P.Print(QStringLiteral("Print:   "), false);
    font(P, 9, false, Navy);
    P.Print(QStringLiteral("( %1 F ) ").arg(List_.selectedItems().size()), false);
    imprimir(job, titlesText());
    for (int i = 0; i < 4; ++i)
        P.Print();
}

QString PrintedList::titlesText() {
    // Each chosen title is read from List as its current item; the choice itself stays.
    auto title = [&](int item) {
        List_.setCurrentRow(item, QItemSelectionModel::NoUpdate);
        return List_.currentItem()->text();
    };
    const int last = List_.count() - 1;
    QString text;
    for (int i = 0; i < last; ++i)
        if (chosen(i)) text += QStringLiteral("/ ") + title(i) + QLatin1Char(' ');
    text += QLatin1Char('/');
    if (chosen(last)) text = QStringLiteral("/ ") + title(last) + QLatin1Char(' ') + text;
    return text;
}

void PrintedList::readAhead(DataControl& data) {
    const bool pictures = chosen(List_.count() - 1);
    while (nextRead_ < count_ &&
           (coming_.empty() || (pictures && coming_.size() < RecordsReadAhead && !ahead_->full() &&
                                !coming_.back().unread && !coming_.back().lineUnread))) {
        const std::int64_t index = nextRead_++;
        Coming& coming = coming_.emplace_back();
        try {
            data.setAbsolutePosition(index);
            readRecord(index);
            coming.path = picturePath();
        } catch (...) {
            coming.unread = std::current_exception();
            continue;
        }
        // Its picture is read when it is printed ("Image" chosen).
        if (!coming.path.isEmpty() && pictures) coming.picture = ahead_->ask(coming.path);
        try {
            coming.line = recordLine(index);
        } catch (...) {
            coming.lineUnread = std::current_exception();
        }
    }
}

void PrintedList::record(PrintJob& job, DataControl& data, std::int64_t index) {
    PrintSurface& P = job.Printer;
    readAhead(data);
    const Coming coming = std::move(coming_.front());
    coming_.pop_front();
    if (coming.unread) std::rethrow_exception(coming.unread);
    YLimite = whole(P.CurrentY);
    setProgress(index + 1);

    // A record with a picture path needs room for a picture, whether or not "Image" is chosen. A picture
    // that is printed is scaled first, so that the check knows its own height; otherwise the check takes
    // the height of the last picture scaled.
    const QString& path = coming.path;
    bool picture = false;
    if (coming.picture) {
        DialogoImagen = path;
        // A scan of many megapixels takes a while to read: the windows stay painted meanwhile.
        ahead_->load(*coming.picture, ImagenTmp, DialogoImagen, [this] { keepPainted(); });
        picture = !DialogoImagen.isEmpty();
    }
    const double lineHeight = P.TextHeight(QStringLiteral("O"));
    if (!path.isEmpty()) {
        if (P.CurrentY + ImagenTmp.HeightTw > P.ScaleHeight() - 2 * lineHeight)
            SaltoPagina(P, 1, YLimite, YInicio, XTexto, PaginaImpresion);
    } else {
        SaltoPagina(P, static_cast<int>(std::floor((P.ScaleHeight() - P.CurrentY) / lineHeight)) - 3, YLimite,
                    YInicio, XTexto, PaginaImpresion);
    }
    if (P.CurrentY < YLimite) {
        P.CurrentY = YLimite;
        P.Print();
    }
    if (picture) {
        P.PaintPicture(ImagenTmp.picture(), MargenIzquierdo, P.CurrentY, ImagenTmp.WidthTw,
                       ImagenTmp.HeightTw);
        P.CurrentX = ImagenTmp.WidthTw + MargenIzquierdo + 200;
        YLimite = whole(P.CurrentY + ImagenTmp.HeightTw);
    } else {
        P.CurrentX = MargenIzquierdo;
        YLimite = whole(P.CurrentY);
    }

    font(P, 9, false, Black);
    if (coming.lineUnread) std::rethrow_exception(coming.lineUnread);
    imprimir(job, coming.line);
    if (P.CurrentY >= YLimite) {
        P.Print();
        P.Print();
    }
}

QString PrintedList::picturePath() {
    return ctx_.dataForm(kind_.group).boundText(columns_.back()->boundBox);
}

QString PrintedList::recordLine(std::int64_t index) {
    DataForm& form = ctx_.dataForm(kind_.group);
    const int imageItem = List_.count() - 1;
    QString text = QLatin1Char(' ') + QString::number(index + 1) + QStringLiteral("- /");
    for (int i = 0; i < imageItem && i + 1 < static_cast<int>(columns_.size()); ++i)
        if (chosen(i)) text += piece(form, *columns_[static_cast<size_t>(i)]);
    return text;
}

// The kind's columns as its bound boxes show them: the current record of its data control.
QString PrintedList::piece(DataForm& form, const ColumnDef& column) const {
    DataControl& data = form.Data(kind_.dataIndex);
    return listedText(column, PrintedFields::Pieces,
                      [&data](const QString& name) { return data.fieldText(name); });
}

QString PrintedList::orderText() const {
    const KindState& state = ctx_.dataForm(kind_.group).state(kind_.dataIndex);
    static const QStringList criteria = {"Ascending", "Descending", "Historical"};
    const int F = state.MemoSelCampoOrden, C = state.MemoSelCriterioOrden;
    if (F <= -1 && C <= -1) return QStringLiteral("/ FIELD / Historical /");
    // The field and the direction kept at the last Accept, by their place in the Select window's lists.
    QString field;
    const auto& sorts = kind_.select.sorts;
    if (F >= 0 && F < static_cast<int>(sorts.size())) {
        const SelectItem& item = sorts[static_cast<size_t>(F)];
        field = item.label.isEmpty() ? kind_.column(item.column)->label : item.label;
    }
    const QString criterion = C >= 0 && C < criteria.size() ? criteria[C] : QString();
    return QStringLiteral("/ ") + field + QStringLiteral(" / ") + criterion + QStringLiteral(" /");
}
