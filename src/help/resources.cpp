#include "resources.h"

#include <QFile>

// The resources live in a static library: nothing refers to their initializer, so the linker would
// drop it unless it is run by hand. (Q_INIT_RESOURCE must not stand inside a namespace.)
static void ensureResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(tavorindela);
        return true;
    }();
    (void)done;
}

QImage resourcePicture(const QString& path) {
    ensureResources();
    // Some are stored with a palette to keep them small; drawn stretched they must be full colour.
    const QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

QString resourceText(const QString& path) {
    ensureResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}
