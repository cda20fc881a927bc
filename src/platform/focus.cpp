#include "focus.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <utility>

namespace {

// The scroll bar a mouse button went down on, until the button comes up again.
class PressFollower : public QObject {
  public:
    QPointer<QAbstractSlider> pressed;
    Qt::MouseButton button = Qt::NoButton;
    QPointF local, global;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The control under the mouse gets the press first; its parents only when it ignores it.
            if (!pressed) {
                if (auto* slider = qobject_cast<QAbstractSlider*>(watched)) {
                    const auto* press = static_cast<QMouseEvent*>(event);
                    pressed = slider;
                    button = press->button();
                    local = press->position();
                    global = press->globalPosition();
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            pressed = nullptr;
            break;
        default:
            break;
        }
        return false;
    }
};

PressFollower* follower() {
    static QPointer<PressFollower> follower;
    if (!follower && qApp) {
        follower = new PressFollower;
        follower->setParent(qApp);
        qApp->installEventFilter(follower);
    }
    return follower;
}

void letGoOfMouse() {
    PressFollower* f = follower();
    if (!f || !f->pressed) return;
    const QPointer<QAbstractSlider> slider = std::exchange(f->pressed, nullptr);
    QMouseEvent release(QEvent::MouseButtonRelease, f->local, f->global, f->button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
}

} // namespace

void followMousePresses() {
    follower();
}

QWidget* firstInTabOrder(QWidget* root) {
    // The chain of a top-level window is a ring; root's controls follow root in it.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w) || w->isWindow() || w->focusProxy()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root)) return w;
    }
    return nullptr;
}

void focusOnEntry(QWidget* root) {
    QTimer::singleShot(0, root, [root] {
        if (root->isHidden() || !root->parentWidget()) return;
        // Where the window will have the focus, also while it is not the active window.
        QWidget* current = root->window()->focusWidget();
        if (current && (current == root || root->isAncestorOf(current))) return;
        QWidget* first = firstInTabOrder(root);
        (first ? first : root)->setFocus(Qt::OtherFocusReason);
    });
}

ModalFocus::ModalFocus() : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {
    letGoOfMouse();
}

ModalFocus::~ModalFocus() {
    if (window_ && window_->isVisible() && QApplication::activeWindow() != window_) {
        window_->activateWindow();
        // The desktop activates the window in its own time; the caller's next steps need it now.
        QApplication::setActiveWindow(window_);
    }
    if (control_ && control_->isVisible() && control_->isEnabled() && QApplication::focusWidget() != control_)
        control_->setFocus(Qt::ActiveWindowFocusReason);
}
