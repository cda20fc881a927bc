#pragma once

#include "print_surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <memory>
#include <optional>

// The printer over a QPrinter: any printer the system knows, or a PDF file. Twips become device
// units through the printer's resolution (twips x dpi / 1440); text is measured with the printer's
// own font metrics. The document starts with the first output. Every failure Qt reports only by a
// false result (begin, newPage, end) or by the printer's state is raised as PrintError.
class QtPrintSurface : public PrintSurface {
  public:
    explicit QtPrintSurface(std::unique_ptr<QPrinter> printer);
    QPrinter& printer() { return *printer_; }
    ~QtPrintSurface() override;

    double ScaleWidth() const override { return scaleWidth_; }
    double ScaleHeight() const override { return scaleHeight_; }
    double Width() const override { return paperWidth_; }
    double TextWidth(const QString& text) override;
    double TextHeight(const QString& text) override;
    double CharWidth(QChar c) override;

    void PaintPicture(const QImage& picture, double x, double y, double width, double height) override;
    void NewPage() override;
    void EndDoc() override;
    void abandon() override;

  protected:
    void drawText(const QString& text, double x, double y) override;
    void fontChanged() override;

  private:
    void ensureStarted();
    void checkPrinter();
    double device(double twips) const { return twips * dpi_ / 1440.0; }
    const QFontMetricsF& metrics();

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    bool started_ = false;
    double dpi_;
    double scaleWidth_, scaleHeight_, paperWidth_;
    QFont font_;
    std::optional<QFontMetricsF> metrics_;
    bool painterFontStale_ = true;
};
