#include "qt_print_surface.h"

#include "platform/units.h"

QtPrintSurface::QtPrintSurface(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    printer_->setFullPage(false);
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
        it = fonts_.emplace(key, Font{f, QFontMetricsF(f, printer_.get()), {}}).first;
    }
    font_ = &it->second;
    return *font_;
}

double QtPrintSurface::TextWidth(const QString& text) {
    Font& f = font();
    double width = 0;
    for (const QChar c : text) {
        // Marks and surrogate pairs are shaped with their neighbours: the whole text is measured.
        if (c.isSurrogate() || c.isMark()) return f.metrics.horizontalAdvance(text) * 1440.0 / dpi_;
        auto it = f.advances.constFind(c.unicode());
        if (it == f.advances.constEnd())
            it = f.advances.insert(c.unicode(), f.metrics.horizontalAdvance(c) * 1440.0 / dpi_);
        width += *it;
    }
    return width;
}

double QtPrintSurface::CharWidth(QChar c) {
    return TextWidth(QString(c));
}

double QtPrintSurface::TextHeight(const QString&) {
    return font().metrics.height() * 1440.0 / dpi_;
}

void QtPrintSurface::checkPrinter() {
    if (printer_->printerState() == QPrinter::Error || printer_->printerState() == QPrinter::Aborted)
        fail(PrintErrNo::PrinterError);
}

void QtPrintSurface::ensureStarted() {
    checkNotFailed();
    if (started_) return;
    if (!painter_.begin(printer_.get())) fail(PrintErrNo::PrinterError);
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
    painter_.drawText(QPointF(device(x), device(y) + f.metrics.ascent()), text);
}

void QtPrintSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height) {
    ensureStarted();
    painter_.drawImage(QRectF(device(x), device(y), device(width), device(height)), picture);
}

void QtPrintSurface::NewPage() {
    ensureStarted();
    if (!printer_->newPage()) fail(PrintErrNo::PrinterError);
    checkPrinter();
}

void QtPrintSurface::EndDoc() {
    ensureStarted();
    started_ = false;
    if (!painter_.end()) fail(PrintErrNo::PrinterError);
    checkPrinter();
}

void QtPrintSurface::abandon() {
    if (painter_.isActive()) painter_.end();
    started_ = false;
}
