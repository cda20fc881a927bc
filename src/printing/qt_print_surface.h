#pragma once

#include "pdf_file.h"
#include "print_surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <array>
#include <map>
#include <memory>
#include <tuple>

class Platform;
class HeldFolder;

// The printer over a QPrinter: any printer the system knows, or a PDF file. The document is a PDF either way,
// written by a PDF writer with the printer's page and resolution, through a device of the program's own
// (pdf_file.h) that tells its failures.
//
// A PDF file chosen: a full disk, a folder gone or one that cannot be written raise the file's numbers, and
// the file takes the chosen one's place only at EndDoc.
//
// A printer: Qt's own would hand the document to the print service without a word of whether the service
// took it. Here the PDF is written to a folder of the program's own in the temporary folder (held while the
// printout lives, so that no other copy of the program removes it: HeldFolder) and handed at
// EndDoc to the print service, through the platform's seam (the system's service when no platform is given),
// with the document's title as the job's name and the paper, copies, sides, orientation and options chosen
// in the print dialog. A printout the service did not take, or one the temporary folder could not keep,
// raises a number whose sentence names the printer; the file is removed either way.
//
// Twips become device units through the printer's resolution (twips x dpi / 1440); text is measured with the
// printer's own font metrics, as the sum of its characters' widths. Text the font draws alone, left to right
// (the Latin, Greek and Cyrillic letters it has) is drawn as those characters' glyphs, each where the widths
// before it end, rounded to the device unit, and a blank draws no glyph: no shaping, and a document a third
// smaller than one with a glyph and a fractional place for each character. Other text is drawn by Qt without
// kerning. The document starts with the first output. Every failure Qt reports only by a false result
// (begin, newPage, end) is raised as PrintError.
class QtPrintSurface : public PrintSurface {
  public:
    explicit QtPrintSurface(std::unique_ptr<QPrinter> printer, Platform* platform = nullptr);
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
    QString outputFile() const override { return spool_ ? QString() : file_->path(); }
    QString printerName() const override { return spool_ ? printer_->printerName() : QString(); }
    QString spoolFolder() const override { return spoolFolder_; }
    void setTitle(const QString& title) override;

  protected:
    void drawText(const QString& text, double x, double y) override;
    void fontChanged() override;

  private:
    void ensureStarted();
    // Raises the failure the file's device tells.
    void checkPrinter();
    // The number a failure of the file's device raises.
    int fileFailure() const;
    // A printer: hands the document to the print service and raises its refusal.
    void handOver();
    double device(double twips) const { return twips * dpi_ / 1440.0; }

    // What the printer knows of one character in a font, found at its first use.
    struct Glyph {
        double twips = -1; // the advance; -1 until the character is first measured
        double device = 0;
        quint32 index = 0;
        bool shaped = false; // a mark or half a surrogate pair: measured with its neighbours
        bool plain = false;  // drawn as the font's own glyph, with no shaping and left to right
    };
    // A font as the printer uses it, with the characters met so far: those of the first scripts in a table,
    // the others by code.
    struct Font {
        QFont font;
        QFontMetricsF metrics;
        QRawFont raw;
        std::unique_ptr<std::array<Glyph, 0x0590>> first;
        QHash<char16_t, Glyph> others;
    };
    Font& font();
    const Glyph& glyph(Font& f, QChar c);

    std::unique_ptr<QPrinter> printer_;
    Platform* platform_;
    QString spoolFolder_;                // a printer: the temporary folder
    std::unique_ptr<HeldFolder> spool_;  // a printer: the folder of its own in it, for its document
    std::unique_ptr<PdfFile> file_;      // the file written
    std::unique_ptr<QPdfWriter> writer_; // what paints it
    QPainter painter_;
    bool started_ = false;
    double dpi_;
    double scaleWidth_, scaleHeight_, paperWidth_;
    std::map<std::tuple<QString, double, bool>, Font> fonts_;
    Font* font_ = nullptr; // the font in force
    bool painterFontStale_ = true;
};
