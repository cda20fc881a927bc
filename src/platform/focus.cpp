#include "focus.h"

#include <QApplication>
#include <QTimer>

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

ModalFocus::ModalFocus() : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {}

ModalFocus::~ModalFocus() {
    if (window_ && window_->isVisible() && QApplication::activeWindow() != window_) {
        window_->activateWindow();
        // The desktop activates the window in its own time; the caller's next steps need it now.
        QApplication::setActiveWindow(window_);
    }
    if (control_ && control_->isVisible() && control_->isEnabled() && QApplication::focusWidget() != control_)
        control_->setFocus(Qt::ActiveWindowFocusReason);
}
