/*
 * Appends an Entry to entries for each print call, stamped with the page and font in force at that
 * moment. Each of the four printing methods runs output() first, so counting and failing come
 * before recording. The readers at the end rebuild their results from entries on every call.
 */
#include "recording_surface.h"

#include <QStringList>

void RecordingSurface::output() {
    checkNotFailed();
    // The count rises before the compare, so the first output is number 1 and a failAtOutput of 0
    // matches none.
    if (++outputs_ == failAtOutput) fail(PrintErrNo::PrinterError);
}

void RecordingSurface::drawText(const QString& text, double x, double y) {
    output();
    entries.push_back(
        {Op::Text, page_, x, y, text, FontSize(), FontBold(), ForeColor(), FontName(), 0, 0, {}, {}});
}

void RecordingSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height) {
    output();
    entries.push_back({Op::Picture,
                       page_,
                       x,
                       y,
                       {},
                       FontSize(),
                       FontBold(),
                       ForeColor(),
                       FontName(),
                       width,
                       height,
                       picture.size(),
                       picture});
}

void RecordingSurface::NewPage() {
    output();
    // Raised before recording: the first NewPage entry carries page 2.
    ++page_;
    entries.push_back(
        {Op::NewPage, page_, 0, 0, {}, FontSize(), FontBold(), ForeColor(), FontName(), 0, 0, {}, {}});
}

void RecordingSurface::EndDoc() {
    output();
    ended = true;
    entries.push_back(
        {Op::EndDoc, page_, 0, 0, {}, FontSize(), FontBold(), ForeColor(), FontName(), 0, 0, {}, {}});
}

std::vector<RecordingSurface::Line> RecordingSurface::lines() const {
    std::vector<Line> out;
    for (const Entry& e : entries) {
        if (e.op != Op::Text) continue;
        // Only the line added last is extended, so a text that returns to an earlier y starts a
        // new line.
        if (!out.empty() && out.back().page == e.page && out.back().y == e.y)
            out.back().text += e.text;
        else
            out.push_back({e.page, e.x, e.y, e.text});
    }
    return out;
}

QStringList RecordingSurface::lineTexts() const {
    QStringList out;
    for (const Line& l : lines())
        out << l.text;
    return out;
}

// The pointers lead into entries and dangle once a further output makes the vector grow.
std::vector<const RecordingSurface::Entry*> RecordingSurface::pictures() const {
    std::vector<const Entry*> out;
    for (const Entry& e : entries)
        if (e.op == Op::Picture) out.push_back(&e);
    return out;
}
