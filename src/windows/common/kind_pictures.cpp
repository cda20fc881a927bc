/*
 * Draws the default picture of a kind and loads the shared watermark. placeholderPicture looks the
 * kind up by its table name, paints the beamed notes twice, with the shade shifted by 5 pixels
 * under the white, then writes the initial and the abbreviation over the grey.
 */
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
    // The beam starts at the first stem's left edge (70 + 14.45 = 84.45) and top (150 - 95 = 55),
    // and ends at the second stem's right edge and top (135 - 95 = 40).
    beam.moveTo(70 + 17 * 0.85, 55);
    beam.lineTo(140 + 17 * 0.85 + 17 * 0.22, 40);
    beam.lineTo(140 + 17 * 0.85 + 17 * 0.22, 58);
    beam.lineTo(70 + 17 * 0.85, 73);
    beam.closeSubpath();
    p.drawPath(beam);
    // The painter is handed back unmoved, so the second pair and the texts keep their own
    // coordinates.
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
    // An unknown table still gets a picture: its own name gives the initial and the abbreviation
    // stays empty.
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
    return QImage(QStringLiteral(":/pictures/watermark.png"));
}
