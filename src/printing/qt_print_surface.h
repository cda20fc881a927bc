#pragma once

#include "print_surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <map>
#include <memory>
#include <tuple>

// The printer over a QPrinter: any printer the system knows, or a PDF file. Twips become device
// units through the printer's resolution (twips x dpi / 1440); text is measured with the printer's
// own font metrics, as the sum of its characters' widths (text is drawn without kerning, so that
// what is drawn is as wide as what was measured). The document starts with the first output. Every failure Qt
// reports only by a false result (begin, newPage, end) or by the printer's state is raised as PrintError.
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

    // A font as the printer uses it, with the widths of the characters measured so far.
    struct Font {
        QFont font;
        QFontMetricsF metrics;
        QHash<char16_t, double> advances; // twips
    };
    Font& font();

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    bool started_ = false;
    double dpi_;
    double scaleWidth_, scaleHeight_, paperWidth_;
    std::map<std::tuple<QString, double, bool>, Font> fonts_;
    Font* font_ = nullptr; // the font in force
    bool painterFontStale_ = true;
};
