#include "qt_print_surface.h"

#include "platform/platform.h"
#include "platform/units.h"
#include "print_service/held_folder.h"

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QPrintEngine>

#include <cmath>

namespace {

// What the print service is told of the printer's settings, as Qt's own printer tells it: the paper, the
// copies, the sides, the orientation and the options chosen in the dialog's properties.
std::vector<std::pair<QByteArray, QByteArray>> serviceOptions(QPrinter& printer) {
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toUtf8());
    const int copies = printer.copyCount();
    if (copies > 1) {
        options.emplace_back("copies", QByteArray::number(copies));
        if (printer.collateCopies()) options.emplace_back("Collate", "True");
    }
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (landscape) options.emplace_back("landscape", "");
    // The options of the dialog's properties (pages per sheet, page set, job options ...), as name, value,
    // name, value: the print engine's key for them is Qt's.
    constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList chosen = printer.printEngine()->property(CupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.emplace_back(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
    return options;
}

// The number a printout the print service did not take (or may not have taken) is told with; 0 for one it
// took.
int refusalNumber(PrintServiceAnswer answer) {
    switch (answer) {
    case PrintServiceAnswer::Accepted:
        return 0;
    case PrintServiceAnswer::NotAccepting:
        return PrintErrNo::PrinterNotAccepting;
    case PrintServiceAnswer::UnknownPrinter:
        return PrintErrNo::PrinterUnknown;
    case PrintServiceAnswer::NotAllowed:
        return PrintErrNo::PrinterNotAllowed;
    case PrintServiceAnswer::Unreachable:
        return PrintErrNo::PrintServiceUnreachable;
    case PrintServiceAnswer::DocumentUnreadable:
        return PrintErrNo::PrinterSpoolFailed;
    case PrintServiceAnswer::HandedOverUnanswered:
        return PrintErrNo::PrintOutcomeUnknown;
    case PrintServiceAnswer::Refused:
        break;
    }
    return PrintErrNo::PrinterRefused;
}

} // namespace

QtPrintSurface::QtPrintSurface(std::unique_ptr<QPrinter> printer, Platform* platform)
    : printer_(std::move(printer)), platform_(platform) {
    printer_->setFullPage(false);
    QString file = printer_->outputFileName();
    if (file.isEmpty()) {
        // A folder only this user may read: the document stays there until the print service has it. Qt
        // gives no temporary folder for a TMPDIR that does not exist: that one is named, and cannot be used.
        spoolFolder_ = QDir::tempPath();
        if (spoolFolder_.isEmpty()) spoolFolder_ = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
        spool_ = std::make_unique<HeldFolder>(HeldFolder::Kind::Printout, spoolFolder_);
        file = spool_->isValid() ? spool_->filePath(QStringLiteral("printout.pdf")) : QString();
    }
    file_ = std::make_unique<PdfFile>(file);
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setPageLayout(printer_->pageLayout());
    writer_->setResolution(printer_->resolution());
    writer_->setPdfVersion(printer_->pdfVersion());
    writer_->setTitle(printer_->docName());
    writer_->setCreator(printer_->creator());
    dpi_ = printer_->resolution();
    scaleWidth_ = printer_->pageRect(QPrinter::Point).width() * 20;
    scaleHeight_ = printer_->pageRect(QPrinter::Point).height() * 20;
    paperWidth_ = printer_->paperRect(QPrinter::Point).width() * 20;
    fontChanged();
}

QtPrintSurface::~QtPrintSurface() {
    if (painter_.isActive()) painter_.end();
}

void QtPrintSurface::setTitle(const QString& title) {
    printer_->setDocName(title);
    writer_->setTitle(title);
}

void QtPrintSurface::fontChanged() {
    font_ = nullptr;
    painterFontStale_ = true;
}

QtPrintSurface::Font& QtPrintSurface::font() {
    if (font_) return *font_;
    const auto key = std::make_tuple(FontName(), FontSize(), FontBold());
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        QFont f(FontName());
        f.setPointSizeF(FontSize());
        f.setBold(FontBold());
        f.setKerning(false);
        // Measured on the printer itself: screen metrics differ from what is printed.
        const QFont onPrinter(f, writer_.get());
        it =
            fonts_
                .emplace(key, Font{f, QFontMetricsF(f, writer_.get()), QRawFont::fromFont(onPrinter), {}, {}})
                .first;
    }
    font_ = &it->second;
    return *font_;
}

const QtPrintSurface::Glyph& QtPrintSurface::glyph(Font& f, QChar c) {
    Glyph* g;
    if (c.unicode() < 0x0590) {
        if (!f.first) f.first = std::make_unique<std::array<Glyph, 0x0590>>();
        g = &(*f.first)[c.unicode()];
    } else {
        g = &f.others[c.unicode()];
    }
    if (g->twips < 0) {
        g->device = f.metrics.horizontalAdvance(c);
        g->twips = g->device * 1440.0 / dpi_;
        // Hebrew and the scripts after it run right to left or are shaped; marks and surrogates go with
        // their neighbours; a character the font lacks comes from another font.
        g->shaped = c.isMark() || c.isSurrogate();
        const QList<quint32> index = f.raw.glyphIndexesForString(QString(c));
        g->plain = c.unicode() < 0x0590 && !g->shaped && c.unicode() >= 32 && f.raw.supportsCharacter(c) &&
                   index.size() == 1 && index[0] != 0;
        g->index = g->plain ? index[0] : 0;
    }
    return *g;
}

double QtPrintSurface::TextWidth(const QString& text) {
    Font& f = font();
    double width = 0;
    for (const QChar c : text) {
        const Glyph& g = glyph(f, c);
        // Marks and surrogate pairs are shaped with their neighbours: the whole text is measured.
        if (g.shaped) return f.metrics.horizontalAdvance(text) * 1440.0 / dpi_;
        width += g.twips;
    }
    return width;
}

double QtPrintSurface::CharWidth(QChar c) {
    const Glyph& g = glyph(font(), c);
    return g.shaped ? TextWidth(QString(c)) : g.twips;
}

double QtPrintSurface::TextHeight(const QString&) {
    return font().metrics.height() * 1440.0 / dpi_;
}

int QtPrintSurface::fileFailure() const {
    return spool_ ? PrintErrNo::PrinterSpoolFailed : file_->failure();
}

void QtPrintSurface::checkPrinter() {
    if (file_->failure()) fail(fileFailure());
}

void QtPrintSurface::ensureStarted() {
    checkNotFailed();
    if (started_) return;
    // A printer needs a name to be handed to, and a folder of its own for the document.
    if (spool_ && printer_->printerName().isEmpty()) fail(PrintErrNo::PrinterError);
    if ((spool_ && !spool_->isValid()) || !file_->start()) fail(fileFailure());
    if (!painter_.begin(writer_.get())) fail(PrintErrNo::PrinterError);
    started_ = true;
    checkPrinter();
}

void QtPrintSurface::drawText(const QString& text, double x, double y) {
    ensureStarted();
    Font& f = font();
    if (painterFontStale_) {
        painter_.setFont(f.font);
        painterFontStale_ = false;
    }
    painter_.setPen(vbColor(ForeColor()));
    // The pen marks the top of the text; Qt draws from the baseline.
    const QPointF baseline(device(x), device(y) + f.metrics.ascent());
    // Text of plain glyphs is drawn as the glyphs measured, placed one after the other, blanks left out:
    // nothing to shape, and less for the document to hold.
    QList<quint32> indexes;
    QList<QPointF> places;
    indexes.reserve(text.size());
    places.reserve(text.size());
    double at = 0;
    for (const QChar c : text) {
        const Glyph& g = glyph(f, c);
        if (!g.plain) {
            painter_.drawText(baseline, text);
            return;
        }
        if (c != QLatin1Char(' ')) {
            indexes.append(g.index);
            places.append(QPointF(std::round(at), 0));
        }
        at += g.device;
    }
    if (indexes.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(places);
    painter_.drawGlyphRun(baseline, run);
}

void QtPrintSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height) {
    ensureStarted();
    painter_.drawImage(QRectF(device(x), device(y), device(width), device(height)), picture);
    // A picture goes to the file at once.
    checkPrinter();
}

void QtPrintSurface::NewPage() {
    ensureStarted();
    if (!writer_->newPage()) fail(PrintErrNo::PrinterError);
    checkPrinter();
}

void QtPrintSurface::EndDoc() {
    ensureStarted();
    started_ = false;
    if (!painter_.end()) fail(PrintErrNo::PrinterError);
    checkPrinter();
    if (!file_->commit()) fail(fileFailure());
    if (spool_) handOver();
}

void QtPrintSurface::handOver() {
    const PrintServiceJob job{printer_->printerName(), file_->path(), printer_->docName(),
                              serviceOptions(*printer_)};
    const PrintServiceAnswer answer = platform_ ? platform_->handOverPrintout(job, whileHandingOver)
                                                : handToPrintService(job, whileHandingOver);
    QFile::remove(job.file);
    if (const int number = refusalNumber(answer)) fail(number);
}

void QtPrintSurface::abandon() {
    if (painter_.isActive()) painter_.end();
    started_ = false;
    file_->discard();
    if (spool_) QFile::remove(file_->path());
}
