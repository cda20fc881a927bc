/*
 * Keeps the font and moves the pen for any printer surface, leaving drawing and measuring to the
 * subclass; fontChanged() runs only when a font value really changes.
 */
#include "print_surface.h"

void PrintSurface::setFontName(const QString& name) {
    if (name == fontName_) return;
    fontName_ = name;
    fontChanged();
}

void PrintSurface::setFontSize(double points) {
    if (points == fontSize_) return;
    fontSize_ = points;
    fontChanged();
}

void PrintSurface::setFontBold(bool bold) {
    if (bold == fontBold_) return;
    fontBold_ = bold;
    fontChanged();
}

void PrintSurface::Print(const QString& text, bool lineEnd) {
    if (!text.isEmpty()) {
        checkNotFailed();
        // Drawn before the pen moves: if drawText raises, the pen stays put.
        drawText(text, CurrentX, CurrentY);
        // A line end puts the pen at X 0 whatever the width.
        if (!lineEnd) CurrentX += TextWidth(text);
    }
    if (lineEnd) {
        CurrentX = 0;
        CurrentY += TextHeight(QStringLiteral("O"));
    }
}

void PrintSurface::fail(int number) {
    // Kept before the throw, so checkNotFailed() raises the same number later.
    failure_ = number;
    throw PrintError{number};
}

void PrintSurface::checkNotFailed() const {
    if (failure_) throw PrintError{failure_};
}
