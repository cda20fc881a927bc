/*
 * Shows help pictures on a page and sets callout labels around them, joined by lines to the parts
 * they describe. addHelpPictures reads a picture's map with readPictureMap, turns its callouts
 * into target points in page twips, and hands the targets of all the pictures to layOut at once.
 * layOut fills in the label rectangles, from which the lines and then the labels are made.
 */
#include "callouts.h"

#include "face.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "resources.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

constexpr double RowHeight = 240;
constexpr std::uint32_t LineColour = 0x800000;

// The lines from each label to its part, painted over the picture and under the labels.
class CalloutLines : public QWidget {
  public:
    CalloutLines(QWidget* parent, std::vector<std::pair<QPointF, QPointF>> lines)
        : QWidget(parent), lines_(std::move(lines)) {
        // The overlay covers the whole page, so without this it would take the clicks meant for
        // the widgets under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = vbColor(LineColour);
        for (const auto& [from, to] : lines_) {
            const QPointF a(from.x() / TwipsPerPixel, from.y() / TwipsPerPixel);
            const QPointF b(to.x() / TwipsPerPixel, to.y() / TwipsPerPixel);
            p.setPen(QPen(colour, 1));
            p.drawLine(a, b);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(b, 2.5, 2.5);
        }
    }

  private:
    std::vector<std::pair<QPointF, QPointF>> lines_;
};

LabelLook lookOf(CalloutLook look) {
    LabelLook l;
    l.align = Qt::AlignCenter;
    switch (look) {
    case CalloutLook::Part:
        l.fore = 0xFFFFFF;
        l.back = 0x800000; // navy
        break;
    case CalloutLook::Tab:
        l.fore = 0xFFFFFF;
        l.back = 0x000080; // maroon
        break;
    case CalloutLook::Counter:
        l.fore = 0x000000;
        l.back = 0xC0FFFF; // the counters' light yellow
        break;
    }
    return l;
}

struct Placed {
    // Points into the caller's callouts, which must stay in place until the labels are made.
    const CalloutDef* def;
    QPointF target; // page twips
    QSizeF size;
    QRectF label;
};

// Whether the segment a-b passes through r.
bool crosses(const QLineF& segment, const QRectF& r) {
    // The edge test below misses a segment lying wholly inside r, so the ends are checked first.
    if (r.contains(segment.p1()) || r.contains(segment.p2())) return true;
    const QLineF edges[] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    for (const QLineF& e : edges)
        if (segment.intersects(e, nullptr) == QLineF::BoundedIntersection) return true;
    return false;
}

// The labels go over or around the pictures near their parts: each takes, in turn, the free place
// around its part that costs least (distance, lines crossing labels or lines, parts covered), on the
// side its band asks for when that side serves.
void layOut(std::vector<Placed>& all, const QRectF& area) {
    std::vector<QLineF> lines;
    std::vector<QRectF> labels;
    // A label is not moved once placed, so the order of the callouts changes the result. Of the
    // callouts still to come, the targets alone count.
    for (Placed& p : all) {
        double bestCost = 1e18;
        QRectF best;
        for (double distance : {420.0, 700.0, 1000.0, 1400.0, 1900.0, 2500.0}) {
            for (int step = 0; step < 16; ++step) {
                const double angle = step * 3.14159265 / 8;
                // y grows downwards, so step 4 is straight below the part. Distance 420 puts the
                // centre 672 away to the side but 420 away below, which gives wide labels more
                // room sideways.
                const QPointF offset(std::cos(angle) * distance * 1.6, std::sin(angle) * distance);
                QRectF r(QPointF(0, 0), p.size);
                r.moveCenter(p.target + offset);
                // The label must lie in the area and keep its part's point outside a margin of
                // 150. A label 1200 wide, straight to the side at distance 420, is skipped: its
                // half width and margin make 750, and the point is 672 away. At 700 the point is
                // 1120 away and the label passes.
                if (!area.contains(r) || r.adjusted(-150, -150, 150, 150).contains(p.target)) continue;
                const QRectF padded = r.adjusted(-45, -45, 45, 45);
                bool overlaps = false;
                for (const QRectF& l : labels)
                    overlaps = overlaps || l.intersects(padded);
                if (overlaps) continue;
                double cost = distance;
                const bool wrongSide = (p.def->band == CalloutBand::Above && offset.y() > 0) ||
                                       (p.def->band == CalloutBand::Below && offset.y() < 0) ||
                                       (p.def->band == CalloutBand::Right && offset.x() < 0);
                // The band is a preference, not a limit: a place on the wrong side at 420 costs
                // 1320, so it loses to a free one on the wanted side at 1000 but beats one at
                // 1400.
                if (wrongSide) cost += 900;
                const QLineF line(r.center(), p.target);
                for (const QRectF& l : labels)
                    if (crosses(line, l)) cost += 4000;
                for (const QLineF& other : lines) {
                    if (line.intersects(other, nullptr) == QLineF::BoundedIntersection) cost += 1500;
                    if (crosses(other, padded)) cost += 3000;
                }
                for (const Placed& q : all)
                    if (&q != &p && padded.contains(q.target)) cost += 2500;
                if (cost < bestCost) {
                    bestCost = cost;
                    best = r;
                }
            }
        }
        // best is still null if no candidate passed. This place is not checked against the area or
        // the other labels.
        if (best.isNull()) { // no free place: under the part
            best = QRectF(QPointF(0, 0), p.size);
            best.moveCenter(p.target + QPointF(0, 420));
        }
        p.label = best;
        labels.push_back(best);
        lines.emplace_back(best.center(), p.target);
    }
}

} // namespace

PictureMap readPictureMap(const QString& mapResource) {
    PictureMap map;
    const QStringList lines = resourceText(mapResource).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.simplified().split(' ');
        // Other lines are skipped, a repeated name keeps its last rectangle, and a map without a
        // size line keeps the default size. Part names cannot hold spaces, since the fields are
        // split on them.
        if (f.size() == 3 && f[0] == QLatin1String("size"))
            map.size = QSizeF(f[1].toDouble(), f[2].toDouble());
        else if (f.size() == 5)
            map.parts.insert(f[0],
                             QRectF(f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()));
    }
    return map;
}

int addHelpPictures(QWidget* page, const std::vector<HelpPicture>& pictures, const QRectF& labelArea) {
    const QFontMetrics metrics(programFont(8.25));
    std::vector<Placed> placed;
    for (const HelpPicture& picture : pictures) {
        auto* box = new PictureBox(page);
        box->setObjectName(picture.control);
        box->Stretch = true;
        box->moveTw(picture.place.left(), picture.place.top());
        box->setSizeTw(picture.place.width(), picture.place.height());
        box->setPicture(resourcePicture(picture.resource));

        QString mapResource = picture.resource;
        mapResource.replace(QLatin1String(".png"), QLatin1String(".map"));
        const PictureMap map = readPictureMap(mapResource);
        // Scales map units to page twips. With a map 11610 wide shown 6000 wide at left 360, sx is
        // about 0.517, so a part at 6555, 3300 wide and anchored at its middle, gets its target at
        // 360 + 8205 * 0.517, about 4600.
        const double sx = picture.place.width() / map.size.width();
        const double sy = picture.place.height() / map.size.height();
        for (const CalloutDef& c : picture.callouts) {
            const QRectF part = map.parts.value(c.target, c.designPlace);
            const QPointF inPicture(part.left() + part.width() * c.anchor.x(),
                                    part.top() + part.height() * c.anchor.y());
            const QPointF target(picture.place.left() + inPicture.x() * sx,
                                 picture.place.top() + inPicture.y() * sy);
            const QSizeF size(pixelsToTwips(metrics.horizontalAdvance(c.caption) + 10), RowHeight);
            placed.push_back({&c, target, size, QRectF()});
        }
    }
    // All the pictures are laid out together, so the labels of one avoid those of another.
    layOut(placed, labelArea);

    std::vector<std::pair<QPointF, QPointF>> lines;
    for (const Placed& p : placed)
        lines.emplace_back(p.label.center(), p.target);
    // Sibling widgets stack in the order they are made: the lines come after the pictures to show
    // over them, and before the labels, whose filled backgrounds hide the line ends at their
    // centres. The page owns the overlay.
    new CalloutLines(page, std::move(lines));
    int n = 0;
    for (const Placed& p : placed)
        addLabel(page, QStringLiteral("LabLlamada%1").arg(++n), p.def->caption, p.label.left(), p.label.top(),
                 p.label.width(), p.label.height(), lookOf(p.def->look));
    return n;
}
