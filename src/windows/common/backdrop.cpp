/*
 * Builds the backdrop of a record window and measures the free room beside its controls. build
 * tags its widgets with a dynamic property, and roomRightOf skips what isBackdrop finds tagged, so
 * a backdrop widget left untagged would count as an obstacle. inkArea tells roomRightOf how much
 * of a control really stands in the way.
 */
#include "backdrop.h"

#include "fields.h"
#include "kind_pictures.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "widgets.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QStyle>
#include <algorithm>
#include <functional>

namespace {

const char* const BackdropProperty = "backdrop";

QWidget* markBackdrop(QWidget* w) {
    w->setProperty(BackdropProperty, true);
    return w;
}

} // namespace

namespace Backdrop {

void build(QWidget* root, const QString& faceName) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    markBackdrop(shape);
    shape->setObjectName(faceName);
    Fields::setBackColor(shape, Fields::Grey);
    placeTw(shape, 90, 90, 10155, 7935);

    markBackdrop(navyLine(root, 15, 0, 10320, 0, 0x80000014));
    markBackdrop(navyLine(root, 0, 0, 0, 8115, 0x80000014));
    markBackdrop(navyLine(root, 0, 8115, 10320, 8115, 0x80000015));
    markBackdrop(navyLine(root, 15, 8100, 10320, 8100, 0x80000010));

    auto* fondo = new PictureBox(root);
    markBackdrop(fondo);
    fondo->setObjectName(QStringLiteral("ImagenFondo"));
    fondo->Stretch = true;
    fondo->moveTw(3360, 210);
    fondo->setSizeTw(6750, 5445);
    fondo->setPicture(backgroundPicture());
    fondo->setIgnoreClicks(true);
}

bool isBackdrop(const QWidget* w) {
    return w->property(BackdropProperty).toBool();
}

QRect inkArea(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    // A caption's blank part is backdrop too: only its text is in the way.
    if (!label || label->textFormat() == Qt::RichText || !label->pixmap().isNull() || label->frameWidth() > 0)
        return w->rect();
    const auto* own = qobject_cast<const Label*>(label);
    const QStringList lines = own ? own->shownLines() : label->text().split('\n');
    const QFontMetrics metrics(own ? own->shownFont() : label->font());
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // No text means no ink, and the empty rectangle makes roomRightOf pass the caption over.
    if (width == 0) return QRect();
    // The text block is as wide as its widest line and as tall as its lines together: two lines of
    // 15 pixels make 30.
    const QSize text(width + 2, static_cast<int>(lines.size()) * metrics.height());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, label->contentsRect());
}

int roomRightOf(const QWidget* control, const QRect& place) {
    const QWidget* container = control->parentWidget();
    if (!container) return 0;
    QList<QRect> others;
    // Positions are kept in the container's coordinates, so offsets add up on the way down: a box
    // at (10, 20) in a panel at (100, 50) stands at (110, 70).
    const std::function<void(const QWidget*, QPoint)> collect = [&](const QWidget* parent, QPoint offset) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w == control || w->isWindow() || isBackdrop(w)) continue;
            const QRect at = w->geometry().translated(offset);
            if (at.intersects(place))
                collect(w, at.topLeft());
            else if (const QRect ink = inkArea(w).translated(at.topLeft()); !ink.isEmpty())
                others << ink;
        }
    };
    collect(container, QPoint());
    int room = container->rect().right() - place.right();
    // Only what shares some height with the place limits the room. With the place ending at pixel
    // 100 and a control starting at 110, pixels 101 to 109 are free, which gives 9.
    for (const QRect& o : others)
        if (o.top() <= place.bottom() && o.bottom() >= place.top() && o.left() > place.right())
            room = std::min(room, o.left() - place.right() - 1);
    // A place that reaches past the container's edge gives a negative difference, returned as 0.
    return std::max(room, 0);
}

} // namespace Backdrop
