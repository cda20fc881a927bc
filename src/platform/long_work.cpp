#include "long_work.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>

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

// The program's window that a close is meant for: the top-level widget itself, of any kind the user closes (a
// main window, a dialog, a tool window); none for anything else, a popup or a tooltip among them.
QWidget* closedWindow(QObject* o) {
    auto* window = qobject_cast<QWidget*>(o);
    if (!window || !window->isWindow()) return nullptr;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return nullptr;
    default:
        return window;
    }
}

// The program's window that the window system's window shows.
QWidget* shownBy(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return closedWindow(w);
    return nullptr;
}

// A scroll bar or a slider keeps the repeat of a held arrow to itself and the classes made from it: stopped
// here as they stop it, which its release, when it comes, does again.
class SliderRepeat : public QAbstractSlider {
  public:
    static void stop(QAbstractSlider* slider) {
        if ((slider->*&SliderRepeat::repeatAction)() != SliderNoAction)
            (slider->*&SliderRepeat::setRepeatAction)(SliderNoAction, 0, 0);
    }
};

// A button held down that repeats stops repeating: it repeats again once it is let go, as its release ends
// the press whatever way it comes (the button or key let go, the focus gone).
void stopRepeating(QAbstractButton* button) {
    if (!button->isDown() || !button->autoRepeat()) return;
    button->setAutoRepeat(false);
    auto released = std::make_shared<QMetaObject::Connection>();
    *released = QObject::connect(button, &QAbstractButton::released, button, [button, released] {
        if (button->isDown()) return;
        QObject::disconnect(*released);
        button->setAutoRepeat(true);
    });
}

// One for the program, installed as it starts: between works it only tells the closes of windows, drops the
// releases and repeats of presses it refused and the repeats of keys held across a work, and closes the
// windows whose closes it kept.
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

    void begin() {
        // A work inside another finds its input refused already: no press began since.
        if (works_++ > 0) return;
        // First among the program's filters, so that input it refuses reaches none of them.
        QCoreApplication::instance()->installEventFilter(this);
        if (!windowed()) return;
        modalAtStart_ = QGuiApplication::modalWindow();
        stopRepeats();
        showBusy();
    }
    void end() {
        // What came during the work and waits goes now, refused.
        QCoreApplication::processEvents();
        --works_;
        showBusy();
        if (works_ == 0) closeLater(0);
    }
    bool closeAsked() const {
        return std::any_of(kept_.begin(), kept_.end(),
                           [](const QPointer<QWidget>& w) { return !w.isNull(); });
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const bool working = works_ > 0;
        const QEvent::Type type = event->type();
        if (working && (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked)) showBusy();
        if (!working && !buttonsRefused_ && keysRefused_.isEmpty() && keysHeld_.isEmpty() &&
            type != QEvent::Close)
            return false;
        if (type == QEvent::Close) return close(receiver, event, working);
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
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return refuseKey(static_cast<QKeyEvent*>(event), working);
        default:
            return working;
        }
    }

  private:
    using QObject::QObject;

    // Whether the program has windows: a tool that has none (a benchmark) does long work too.
    static bool windowed() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

    // Whether a key's event is refused. A key pressed during a work is refused with its repeats and its
    // release, after the work too; a key held since before the work has its repeats refused, during and
    // after the work, and its release delivered. A fresh press after the work ends both.
    bool refuseKey(QKeyEvent* k, bool working) {
        const int key = k->key();
        const bool repeat = k->isAutoRepeat();
        const bool refused = keysRefused_.contains(key), held = keysHeld_.contains(key);
        switch (k->type()) {
        case QEvent::ShortcutOverride:
            // Asked before a key press whether a shortcut may take it: a press refused is taken as a key
            // press, so that no shortcut acts on it and the press itself comes, to be refused and known.
            if (!working && !(repeat && (refused || held))) return false;
            k->accept();
            return true;
        case QEvent::KeyPress:
            if (repeat && (refused || held)) return true;
            keysHeld_.remove(key);
            if (!working) {
                keysRefused_.remove(key);
                return false;
            }
            // A repeat of a key whose press was delivered, before the work: the key is held across it.
            if (repeat)
                keysHeld_.insert(key);
            else
                keysRefused_.insert(key);
            return true;
        default: // the release
            if (repeat) {
                if (working && !refused) keysHeld_.insert(key);
                return working || refused || held;
            }
            keysRefused_.remove(key);
            keysHeld_.remove(key);
            return refused;
        }
    }

    // What a press held as the work begins repeats stops then: one step is all it does.
    static void stopRepeats() {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* slider = qobject_cast<QAbstractSlider*>(w))
                SliderRepeat::stop(slider);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                stopRepeating(button);
        }
    }

    // The busy pointer while a work refuses input, but over a modal box the work opened to ask the user
    // something (the windows under it wait for the answer, not for the work).
    void showBusy() {
        if (!windowed()) return;
        const QWindow* modal = QGuiApplication::modalWindow();
        const bool busy = works_ > 0 && (!modal || modal == modalAtStart_);
        if (busy == busy_) return;
        busy_ = busy;
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    }

    // A close comes to the window system's window, which tells it to the program's window: spontaneously when
    // the user asks it, not when the program closes the window itself. During a work the user's close is
    // kept, each window's once, in the order asked; the program's own goes on. A close the user asks while
    // the window's own close runs (the compaction at exit is done in it) is kept at the window system's
    // window, as the program's window would take it there as done and the window would go at once.
    bool close(QObject* receiver, QEvent* event, bool working) {
        if (event == delivering_) return false;
        if (auto* win = qobject_cast<QWindow*>(receiver); win && !win->parent()) {
            if (closing_.contains(win)) return working && keep(shownBy(win), event);
            // Told here, so that what it does is known to run until it ends.
            closing_.insert(win);
            QEvent* const outer = std::exchange(delivering_, event);
            QCoreApplication::sendEvent(win, event);
            delivering_ = outer;
            closing_.remove(win);
            return true;
        }
        if (!working || !event->spontaneous() || inModalWindow(receiver)) return false;
        return keep(closedWindow(receiver), event);
    }
    bool keep(QWidget* window, QEvent* event) {
        if (!window || window->isModal()) return false;
        if (!kept_.contains(window)) kept_.append(window);
        event->ignore();
        return true;
    }
    // The kept closes, one after the other, once no work runs and no modal box asks the user something:
    // the window would not have taken a close then.
    void closeLater(int ms) {
        if (kept_.isEmpty() || closeDue_) return;
        closeDue_ = true;
        QTimer::singleShot(ms, this, [this] {
            closeDue_ = false;
            if (works_ > 0) return; // the work's end closes them
            if (QApplication::activeModalWidget()) return closeLater(ModalLeftAfter);
            while (!kept_.isEmpty()) {
                const QPointer<QWidget> window = kept_.takeFirst();
                if (window && window->isVisible()) {
                    window->close();
                    break;
                }
            }
            // The next once what this close asked the user is answered.
            closeLater(0);
        });
    }

    // How often a kept close looks again whether the modal box that holds it back has gone, in milliseconds.
    static constexpr int ModalLeftAfter = 100;
    static inline QPointer<InputGate> gate_;
    int works_ = 0;
    Qt::MouseButtons buttonsRefused_;
    QSet<int> keysRefused_, keysHeld_;
    QList<QPointer<QWidget>> kept_; // the windows whose closes the user asked during a work, in that order
    QSet<const QWindow*> closing_;  // the windows whose closes are being told
    QEvent* delivering_ = nullptr;  // the close being told
    bool closeDue_ = false;
    bool busy_ = false;
    QPointer<QWindow> modalAtStart_;
};

// Installed as the program starts, so that it knows every close of a window from its start.
void startInputGate() {
    InputGate::get();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startInputGate)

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
