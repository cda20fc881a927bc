#pragma once

#include "print_surface.h"

#include <QImage>
#include <QSize>
#include <vector>

// A printer that records every output with fixed metrics, so that tests can state exact places:
// a character is 10 twips wide per point of the font size, a line is 24 twips high per point
// (9 points: 90 and 216). The page is A4-like: 11,000 x 16,000 twips printable, paper 11,906 wide.
class RecordingSurface : public PrintSurface {
  public:
    enum class Op { Text, Picture, NewPage, EndDoc };
    struct Entry {
        Op op;
        int page;     // 1-based page the output stands on
        double x, y;  // top-left, twips
        QString text; // Text
        double size;  // font size in points
        bool bold;
        std::uint32_t colour;
        QString fontName;
        double width, height; // Picture
        QSize pixels;         // Picture: the picture's own size
        QImage picture;       // Picture: what was printed
    };
    std::vector<Entry> entries;

    double scaleWidth = 11000, scaleHeight = 16000, paperWidth = 11906;
    // When not 0: the output with this 1-based number (texts, pictures, new pages, the end counted
    // together) fails as a printer does.
    int failAtOutput = 0;

    double ScaleWidth() const override { return scaleWidth; }
    double ScaleHeight() const override { return scaleHeight; }
    double Width() const override { return paperWidth; }
    double TextWidth(const QString& text) override { return text.size() * FontSize() * 10; }
    double TextHeight(const QString&) override { return FontSize() * 24; }

    void PaintPicture(const QImage& picture, double x, double y, double width, double height) override;
    void NewPage() override;
    void EndDoc() override;
    void abandon() override { abandoned = true; }

    int page() const { return page_; }
    bool ended = false;
    bool abandoned = false;

    // The texts written on one line: the entries of a page with the same y, joined, in order.
    struct Line {
        int page;
        double x, y; // of the line's first text
        QString text;
    };
    std::vector<Line> lines() const;
    // The texts of every line, in order ("" lines are never recorded).
    QStringList lineTexts() const;
    std::vector<const Entry*> pictures() const;

  protected:
    void drawText(const QString& text, double x, double y) override;

  private:
    void output();
    int page_ = 1;
    int outputs_ = 0;
};
