/*
 * Paints two images in code with QPainter: a square placeholder that varies with the table name,
 * and one fixed backdrop. Both are drawn on first request and then kept for the life of the
 * program, the placeholders in a map keyed by table name, the backdrop in a single static. A
 * placeholder is built in layers, grey ground and frame first, then the notes, then the letter
 * over them, so the order of the calls decides what covers what.
 */
#include "show_pictures.h"

#include "data/kinds.h"
#include "platform/units.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// A pair of beamed eighth notes, in a box of the given size whose corner is at (x, y).
void drawBeamedNotes(QPainter& p, double x, double y, double size, const QColor& colour) {
    // Set before save(), so this pen and brush outlast the call; the caller picks a new pen before
    // it draws again.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double head = size * 0.22, stem = size * 0.05;
    const double x1 = x + size * 0.12, x2 = x + size * 0.62, bottom = y + size * 0.85;
    p.save();
    for (double hx : {x1, x2}) {
        // The origin moves to the head's centre, so the tilt turns each head in place.
        // resetTransform() then drops the whole transform, so the painter must arrive without one
        // of its own.
        p.translate(hx + head / 2, bottom - head * 0.35);
        p.rotate(-20);
        p.drawEllipse(QRectF(-head / 2, -head * 0.35, head, head * 0.7));
        p.resetTransform();
    }
    p.restore();
    const double top1 = y + size * 0.2, top2 = y + size * 0.12;
    // Each stem's right edge is flush with its head's, and its foot ends inside the head, leaving
    // no gap.
    p.drawRect(QRectF(x1 + head - stem, top1, stem, bottom - top1 - head * 0.2));
    p.drawRect(QRectF(x2 + head - stem, top2, stem, bottom - top2 - head * 0.2));
    QPainterPath beam;
    beam.moveTo(x1 + head - stem, top1);
    beam.lineTo(x2 + head, top2);
    beam.lineTo(x2 + head, top2 + size * 0.1);
    beam.lineTo(x1 + head - stem, top1 + size * 0.1);
    beam.closeSubpath();
    p.drawPath(beam);
}

QString letterOf(const QString& table) {
    const KindDef* k = Kinds::byTable(table);
    // An unknown table still gets a picture, marked "?".
    if (!k) return QStringLiteral("?");
    return k->table == QLatin1String("Internet") ? QStringLiteral("I") : k->englishName.left(1);
}

} // namespace

QImage ShowPictures::placeholder(const QString& table) {
    static QHash<QString, QImage> cache;
    auto found = cache.constFind(table);
    if (found != cache.constEnd()) return *found;
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(vbColor(0xA0A0A0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(vbColor(0xE0E0E0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 6, 188, 188));
    drawBeamedNotes(p, 55, 45, 120, Qt::white);
    // The kind's ornamental capital.
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(64);
    f.setBold(true);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(vbColor(0x800000));
    p.drawText(QRectF(14, 8, 70, 80), Qt::AlignCenter, letterOf(table));
    p.setPen(QPen(vbColor(0x800000), 2));
    p.drawLine(QPointF(18, 84), QPointF(78, 84));
    p.end();
    cache.insert(table, image);
    return image;
}

QImage ShowPictures::background() {
    static const QImage image = [] {
        QImage img(450, 363, QImage::Format_RGB32);
        img.fill(vbColor(0xC0C0C0));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor light = vbColor(0xD8D8D8);
        // A curved staff with a few notes on it.
        p.setPen(QPen(light, 2));
        for (int line = 0; line < 5; ++line) {
            QPainterPath staff;
            const double y = 120 + line * 16;
            staff.moveTo(110, y + 60);
            // All points shift with y, so the five lines keep 16 pixels apart along the curve:
            // they start at 180 to 244 and end at 100 to 164.
            staff.cubicTo(200, y - 60, 320, y + 90, 440, y - 20);
            p.drawPath(staff);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        const QPointF notes[] = {{180, 148}, {240, 150}, {300, 170}, {370, 130}};
        for (const QPointF& n : notes) {
            p.drawEllipse(QRectF(n.x(), n.y(), 18, 13));
            p.drawRect(QRectF(n.x() + 15, n.y() - 45, 3, 50));
        }
        // A treble clef beside the staff, drawn as a spiral with a long stem.
        p.setPen(QPen(light, 7, Qt::SolidLine, Qt::RoundCap));
        // Without this the brush left from the note heads would fill the clef's loops.
        p.setBrush(Qt::NoBrush);
        QPainterPath clef;
        clef.moveTo(70, 300);
        clef.cubicTo(40, 300, 40, 260, 70, 262);
        clef.lineTo(62, 40);
        clef.cubicTo(100, 60, 100, 110, 40, 170);
        clef.cubicTo(0, 210, 30, 260, 70, 250);
        clef.cubicTo(110, 240, 100, 190, 70, 190);
        clef.cubicTo(45, 190, 40, 220, 60, 228);
        p.drawPath(clef);
        p.end();
        return img;
    }();
    return image;
}
