#pragma once

#include "printing/recording_surface.h"

#include <QString>
#include <functional>

// A recording printer that lets the test act as each text is printed.
class WatchedPrinter : public RecordingSurface {
  public:
    std::function<void(const QString&)> onText;

  protected:
    void drawText(const QString& text, double x, double y) override {
        if (onText) onText(text);
        RecordingSurface::drawText(text, x, y);
    }
};
