#include "long_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Whether the object belongs to a modal window, one the work opened to ask or tell the user something.
bool inModalWindow(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->window()->isModal();
    if (auto* win = qobject_cast<QWindow*>(o)) {
        while (win->parent())
            win = win->parent();
        return win->modality() != Qt::NonModal;
    }
    return false;
}

bool isTopLevel(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isWindow();
    if (auto* win = qobject_cast<QWindow*>(o)) return !win->parent();
    return false;
}

// Drops the input meant for the program's windows and their closing.
class InputBlocker : public QObject {
  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (isInput(type)) return !inModalWindow(receiver);
        if (type == QEvent::Close && isTopLevel(receiver) && !inModalWindow(receiver)) {
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

LongWork::LongWork() : blocker_(std::make_unique<InputBlocker>()) {
    QCoreApplication::instance()->installEventFilter(blocker_.get());
    sinceRepaint_.start();
}

LongWork::~LongWork() {
    // What came during the work goes now, to the blocker.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(blocker_.get());
}

void LongWork::step(bool now) {
    if (!now && sinceRepaint_.elapsed() < RepaintEvery) return;
    // The window system first tells what it uncovered; then the windows paint.
    if (now) QGuiApplication::sync();
    QCoreApplication::processEvents();
    sinceRepaint_.restart();
}
