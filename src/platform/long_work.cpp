#include "long_work.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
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

// The program's window that a close is meant for: the top-level widget itself, or the one the window system's
// window shows; none for anything else, a popup or a tooltip among them.
QWidget* closedWindow(QObject* o) {
    QWidget* window = nullptr;
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) window = w;
    if (auto* win = qobject_cast<QWindow*>(o); win && !win->parent())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == win) window = w;
    if (!window) return nullptr;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog ? window : nullptr;
}

// One for the program, installed at the first long work and kept: between works it only drops the releases
// of presses it refused, and closes a window whose close it kept.
class InputGate : public QObject {
  public:
    static InputGate* find() { return gate_; }
    static InputGate& get() {
        if (!gate_) {
            gate_ = new InputGate(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(gate_);
        }
        return *gate_;
    }

    void begin() { ++works_; }
    void end() {
        // What came during the work and waits goes now, refused.
        QCoreApplication::processEvents();
        if (--works_ == 0 && closing_) closeLater(0);
    }
    bool closeAsked() const { return !closing_.isNull(); }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const bool working = works_ > 0;
        if (!working && !buttonsRefused_ && keysRefused_.isEmpty()) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) return working && keepClose(receiver, event);
        if (!isInput(type) || inModalWindow(receiver)) return false;
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            // A press after the work ends what was left of that button's refused one.
            buttonsRefused_.setFlag(static_cast<QMouseEvent*>(event)->button(), working);
            return working;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!buttonsRefused_.testFlag(button)) return false; // its press was delivered
            buttonsRefused_.setFlag(button, false);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return working || (static_cast<QMouseEvent*>(event)->buttons() & buttonsRefused_);
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (working)
                keysRefused_.insert(key);
            else
                keysRefused_.remove(key);
            return working;
        }
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (!keysRefused_.contains(k->key())) return false;
            if (!k->isAutoRepeat()) keysRefused_.remove(k->key());
            return true;
        }
        default:
            return working;
        }
    }

  private:
    using QObject::QObject;

    bool keepClose(QObject* receiver, QEvent* event) {
        QWidget* window = closedWindow(receiver);
        if (!window || inModalWindow(receiver)) return false;
        closing_ = window;
        event->ignore();
        return true;
    }
    // The kept close, once no work runs and no modal box asks the user something: the window would not
    // have taken a close then.
    void closeLater(int ms) {
        QTimer::singleShot(ms, this, [this] {
            if (works_ > 0) return; // the work's end closes it
            if (QApplication::activeModalWidget()) return closeLater(ModalLeftAfter);
            const QPointer<QWidget> window = closing_;
            closing_ = nullptr;
            if (window && window->isVisible()) window->close();
        });
    }

    // How often a kept close looks again whether the modal box that holds it back has gone, in milliseconds.
    static constexpr int ModalLeftAfter = 100;
    static inline QPointer<InputGate> gate_;
    int works_ = 0;
    Qt::MouseButtons buttonsRefused_;
    QSet<int> keysRefused_;
    QPointer<QWidget> closing_;
};

} // namespace

LongWork::LongWork() {
    InputGate::get().begin();
    sinceRepaint_.start();
}

LongWork::~LongWork() {
    InputGate::get().end();
}

bool LongWork::closeAsked() {
    const InputGate* gate = InputGate::find();
    return gate && gate->closeAsked();
}

void LongWork::step(bool now) {
    if (!now && sinceRepaint_.elapsed() < RepaintEvery) return;
    // The window system first tells what it uncovered; then the windows paint.
    if (now) QGuiApplication::sync();
    QCoreApplication::processEvents();
    sinceRepaint_.restart();
}
