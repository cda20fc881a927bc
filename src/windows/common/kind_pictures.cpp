#include "kind_pictures.h"

#include "data/kinds.h"
#include "platform/units.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A note head with its stem going up from its right side.
void drawNote(QPainter& p, QPointF head, double rx, double ry, double stem) {
    p.save();
    p.translate(head);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), rx, ry);
    p.restore();
    p.drawRect(QRectF(head.x() + rx * 0.85, head.y() - stem, rx * 0.22, stem));
}

void drawBeamedPair(QPainter& p, double dx, double dy) {
    p.translate(dx, dy);
    drawNote(p, QPointF(70, 150), 17, 12, 95);
    drawNote(p, QPointF(140, 135), 17, 12, 95);
    QPainterPath beam;
    beam.moveTo(70 + 17 * 0.85, 55);
    beam.lineTo(140 + 17 * 0.85 + 17 * 0.22, 40);
    beam.lineTo(140 + 17 * 0.85 + 17 * 0.22, 58);
    beam.lineTo(70 + 17 * 0.85, 73);
    beam.closeSubpath();
    p.drawPath(beam);
    p.translate(-dx, -dy);
}

} // namespace

QImage placeholderPicture(const QString& table) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(vbColor(0xC0C0C0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The soft shade first, then the notes in white.
    p.setBrush(QColor(150, 150, 150));
    drawBeamedPair(p, 5, 5);
    p.setBrush(Qt::white);
    drawBeamedPair(p, 0, 0);

    const KindDef* kind = Kinds::byTable(table);
    const QString caption = kind ? kind->frameCaption : table;
    const QString abbreviation = kind ? kind->abbreviation : QString();
    p.setPen(vbColor(0x800000));
    QFont initial(QStringLiteral("serif"));
    initial.setPixelSize(54);
    initial.setBold(true);
    initial.setItalic(true);
    p.setFont(initial);
    p.drawText(QRectF(8, 2, 60, 64), Qt::AlignCenter, caption.left(1));
    QFont small(QStringLiteral("serif"));
    small.setPixelSize(13);
    small.setBold(true);
    p.setFont(small);
    p.drawText(QRectF(8, 64, 60, 18), Qt::AlignCenter, abbreviation);
    return image;
}

QImage backgroundPicture() {
    QImage image(450, 363, QImage::Format_RGB32);
    const QColor grey = vbColor(0xC0C0C0);
    const QColor faint(206, 206, 206);
    image.fill(grey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(faint, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    // A waving staff of five lines.
    auto staffY = [](double x, int line) { return 150 + line * 16 + 28 * std::sin((x - 90) / 70.0); };
    for (int line = 0; line < 5; ++line) {
        QPainterPath path;
        path.moveTo(90, staffY(90, line));
        for (int x = 92; x <= 440; x += 2)
            path.lineTo(x, staffY(x, line));
        p.drawPath(path);
    }
    // Notes on it.
    p.setBrush(faint);
    for (int i = 0; i < 6; ++i) {
        const double x = 140 + i * 50;
        const int line = (i * 3) % 5;
        const double y = staffY(x, line) + (i % 2 ? 8 : 0);
        p.save();
        p.translate(x, y);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 9, 6.5);
        p.restore();
        p.drawRect(QRectF(x + 7, y - 46, 2.5, 46));
    }
    // A treble clef beside it: a spiral around the second line with a tall stroke and a tail.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(faint, 6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath clef;
    clef.moveTo(62, 205);
    clef.cubicTo(30, 200, 32, 160, 62, 158);
    clef.cubicTo(95, 158, 98, 205, 62, 215);
    clef.cubicTo(15, 225, 10, 150, 55, 120);
    clef.cubicTo(85, 95, 85, 45, 68, 40);
    clef.cubicTo(48, 40, 50, 90, 58, 140);
    clef.lineTo(72, 250);
    clef.cubicTo(75, 275, 45, 280, 42, 262);
    p.drawPath(clef);
    p.setBrush(faint);
    p.drawEllipse(QPointF(48, 258), 7, 7);
    return image;
}
