#pragma once

#include "data/errors.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

// The printer as the print routines see it: a page measured in twips from the top-left corner of
// its printable area, a pen (CurrentX, CurrentY) and a font. Text is written with its top at the
// pen; ending a line puts the pen at X 0 one line height (TextHeight of "O") further down.
//
// A printer that fails raises PrintError with the error number the program shows; once failed it
// stays failed, and every later output raises the same error again.

struct PrintError {
    int number;
};

class PrintSurface {
  public:
    virtual ~PrintSurface() = default;

    QString FontName() const { return fontName_; }
    void setFontName(const QString& name);
    double FontSize() const { return fontSize_; }
    void setFontSize(double points);
    bool FontBold() const { return fontBold_; }
    void setFontBold(bool bold);
    // A colour as the program gives it, &HBBGGRR.
    std::uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(std::uint32_t colour) { foreColor_ = colour; }

    // The pen, in twips; fractions are kept.
    double CurrentX = 0;
    double CurrentY = 0;

    // The printable area and the width of the whole paper.
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    virtual double Width() const = 0;

    // Sizes of a text in the font in force.
    virtual double TextWidth(const QString& text) = 0;
    virtual double TextHeight(const QString& text) = 0;
    // The width of one character alone: a quick guess at where a line is cut, which TextWidth
    // then confirms.
    virtual double CharWidth(QChar c) { return TextWidth(QString(c)); }

    // Writes text at the pen and moves the pen right by its width; with lineEnd the line is then
    // ended. Print() alone ends the line.
    void Print(const QString& text, bool lineEnd);
    void Print() { Print(QString(), true); }

    // Draws a picture stretched over the given place.
    virtual void PaintPicture(const QImage& picture, double x, double y, double width, double height) = 0;
    virtual void NewPage() = 0;
    // Ends the document; what was printed comes out.
    virtual void EndDoc() = 0;

    // After a failure: ends what can be ended, never raises. A file printed to is left as it was before.
    virtual void abandon() = 0;
    // The file the printout is written to (a PDF chosen in the print setup dialog); "" for a printer.
    virtual QString outputFile() const { return QString(); }
    // The printer the printout goes to, as the print setup dialog names it; "" for a file.
    virtual QString printerName() const { return QString(); }
    // The temporary folder a printout to a printer is kept in until it is handed over; "" for a file.
    virtual QString spoolFolder() const { return QString(); }
    // The document's name, which the printer's queue shows as its job's: set before the first output.
    virtual void setTitle(const QString&) {}
    // Called now and then while the finished document is handed over to the printer, which can take a while.
    std::function<void()> whileHandingOver;
    bool failed() const { return failure_ != 0; }
    int failureNumber() const { return failure_; }

  protected:
    virtual void drawText(const QString& text, double x, double y) = 0;
    virtual void fontChanged() {}
    // Marks the surface failed and raises the error.
    [[noreturn]] void fail(int number);
    // Raises the failure again when the surface has failed before.
    void checkNotFailed() const;

  private:
    QString fontName_ = QStringLiteral("Comic Sans MS");
    double fontSize_ = 9;
    bool fontBold_ = false;
    std::uint32_t foreColor_ = 0;
    int failure_ = 0;
};
