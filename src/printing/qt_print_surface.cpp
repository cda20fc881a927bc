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
    font_ = QFont(FontName());
    font_.setPointSizeF(FontSize());
    font_.setBold(FontBold());
    metrics_.reset();
    painterFontStale_ = true;
}

const QFontMetricsF& QtPrintSurface::metrics() {
    // Measured on the printer itself: screen metrics differ from what is printed.
    if (!metrics_) metrics_.emplace(font_, printer_.get());
    return *metrics_;
}

double QtPrintSurface::TextWidth(const QString& text) {
    return metrics().horizontalAdvance(text) * 1440.0 / dpi_;
}

double QtPrintSurface::CharWidth(QChar c) {
    return metrics().horizontalAdvance(c) * 1440.0 / dpi_;
}

double QtPrintSurface::TextHeight(const QString&) {
    return metrics().height() * 1440.0 / dpi_;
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
    if (painterFontStale_) {
        painter_.setFont(font_);
        painterFontStale_ = false;
    }
    painter_.setPen(vbColor(ForeColor()));
    // The pen marks the top of the text; Qt draws from the baseline.
    painter_.drawText(QPointF(device(x), device(y) + metrics().ascent()), text);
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
