#include "qt_print_surface.h"

#include "platform/units.h"

#include <QGlyphRun>

#include <cmath>

QtPrintSurface::QtPrintSurface(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    printer_->setFullPage(false);
    device_ = printer_.get();
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        file_ = std::make_unique<PdfFile>(printer_->outputFileName());
        writer_ = std::make_unique<QPdfWriter>(file_.get());
        writer_->setPageLayout(printer_->pageLayout());
        writer_->setResolution(printer_->resolution());
        writer_->setPdfVersion(printer_->pdfVersion());
        writer_->setTitle(printer_->docName());
        writer_->setCreator(printer_->creator());
        device_ = writer_.get();
    }
    dpi_ = printer_->resolution();
    scaleWidth_ = printer_->pageRect(QPrinter::Point).width() * 20;
    scaleHeight_ = printer_->pageRect(QPrinter::Point).height() * 20;
    paperWidth_ = printer_->paperRect(QPrinter::Point).width() * 20;
    fontChanged();
}

QtPrintSurface::~QtPrintSurface() {
    if (painter_.isActive()) painter_.end();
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
        const QFont onPrinter(f, device_);
        it = fonts_.emplace(key, Font{f, QFontMetricsF(f, device_), QRawFont::fromFont(onPrinter), {}, {}})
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

void QtPrintSurface::checkPrinter() {
    if (file_) {
        if (const int number = file_->failure()) fail(number);
    } else if (printer_->printerState() == QPrinter::Error || printer_->printerState() == QPrinter::Aborted) {
        fail(PrintErrNo::PrinterError);
    }
}

void QtPrintSurface::ensureStarted() {
    checkNotFailed();
    if (started_) return;
    if (file_ && !file_->start()) fail(file_->failure());
    if (!painter_.begin(device_)) fail(PrintErrNo::PrinterError);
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
    if (!device_->newPage()) fail(PrintErrNo::PrinterError);
    checkPrinter();
}

void QtPrintSurface::EndDoc() {
    ensureStarted();
    started_ = false;
    if (!painter_.end()) fail(PrintErrNo::PrinterError);
    checkPrinter();
    if (file_ && !file_->commit()) fail(file_->failure());
}

void QtPrintSurface::abandon() {
    if (painter_.isActive()) painter_.end();
    started_ = false;
    if (file_) file_->discard();
}
