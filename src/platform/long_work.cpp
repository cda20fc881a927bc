#include "long_work.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A touch or a pen on a tablet, which Qt tells the windows as the pointer's buttons and moves when they do
// not take it.
bool isTouchOrPen(QEvent::Type type) {
    switch (type) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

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
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return isTouchOrPen(type);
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

// A scroll bar or a slider keeps the repeat of a held arrow to itself and the classes made from it.
class SliderRepeat : public QAbstractSlider {
  public:
    static bool repeating(QAbstractSlider* slider) {
        return (slider->*&SliderRepeat::repeatAction)() != SliderNoAction;
    }
};

// Whether the object is a scroll bar's arrow, a slider or a button held down that repeats: its timer's events
// are its repeats (a button's click made to look pressed for a moment (animateClick) besides).
bool repeatsHeld(QObject* o) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(o)) return SliderRepeat::repeating(slider);
    if (auto* button = qobject_cast<QAbstractButton*>(o)) return button->isDown() && button->autoRepeat();
    return false;
}

// The window system's window the object is shown in, none for an object of no window.
const QWindow* windowOf(const QObject* o) {
    for (; o; o = o->parent()) {
        if (auto* w = qobject_cast<const QWidget*>(o)) return w->window()->windowHandle();
        if (auto* win = qobject_cast<const QWindow*>(o)) {
            while (win->parent())
                win = win->parent();
            return win;
        }
    }
    return nullptr;
}

// Whether a modal box the user answers now keeps the input from the object's window, as the window system
// keeps from a window under such a box what the user does there.
bool underModalBox(const QObject* o) {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal) return false;
    for (const QWindow* w = windowOf(o); w; w = w->transientParent())
        if (w == modal) return false;
    return true;
}

// A drag from another program carries what it drops only while it lasts: it is not kept for after the work.
bool isDrag(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// The pointer's event, as the window system gave it, placed at its point of the window: its place on the
// screen is where that point is now (the window may have moved since). Qt's own copy keeps whether the window
// system gave it, which Qt's handling asks (a click gives the focus, a context menu opens). The point it
// tells is made anew: Qt's events share their point with the pointer's device, which changes it as it makes
// its next event; one made again with the same values leaves the first's point to it alone.
std::unique_ptr<QEvent> placed(const QSinglePointEvent* e, const QPointF& global) {
    std::unique_ptr<QSinglePointEvent> copy(e->clone());
    const QEvent::Type type = e->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    const auto made = [&] {
        return std::make_unique<QMouseEvent>(mouse ? type : QEvent::MouseMove, e->position(),
                                             e->scenePosition(), global, e->button(), e->buttons(),
                                             e->modifiers(), e->pointingDevice());
    };
    auto point = made();
    copy->point(0) = point->points().front();
    made();
    copy->setTimestamp(e->timestamp());
    return copy;
}

// A copy of input to keep, the pointer's made anew.
std::unique_ptr<QEvent> copyOf(const QEvent* event) {
    if (const auto* p = dynamic_cast<const QSinglePointEvent*>(event)) return placed(p, p->globalPosition());
    return std::unique_ptr<QEvent>(event->clone());
}

// The widget a key aimed at the window goes to now, as Qt gives a key the window system hands it: a keyboard
// grab, the popup open, or the window's focus; none for a window that shows no widget.
QWidget* keyTarget(const QWindow* window) {
    if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) shown = w;
    if (!shown) return nullptr;
    return shown->focusWidget() ? shown->focusWidget() : shown;
}

// One for the program, installed as it starts: between works it only tells the closes of windows, does the
// input kept during a work and closes the windows whose closes it kept.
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
        // A work inside another finds the input kept already: no press began since.
        if (works_++ > 0) return;
        // First among the program's filters, so that input it keeps reaches none of them before its time.
        QCoreApplication::instance()->installEventFilter(this);
        if (!windowed()) return;
        modalAtStart_ = QGuiApplication::modalWindow();
        showBusy();
    }
    void end() {
        // What came during the work and waits is taken now, kept with the rest.
        QCoreApplication::processEvents();
        --works_;
        showBusy();
        if (works_ > 0) return;
        // The focus the keys kept were aimed at is theirs until input done moves it.
        focusMoved_ = false;
        doKeptLater();
        closeLater(0);
    }
    bool closeAsked() const {
        return std::any_of(kept_.begin(), kept_.end(),
                           [](const QPointer<QWidget>& w) { return !w.isNull(); });
    }
    bool inputKept() const { return !held_.empty(); }
    int pressesKept() const { return pressesKept_; }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const bool working = works_ > 0;
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowBlocked) {
            if (working) showBusy();
            // What the input kept did opened a modal box: the rest of it would have gone to the box or been
            // kept from the windows under it.
            if (doing_ > 0) held_.clear();
        }
        if (working && type == QEvent::WindowUnblocked) showBusy();
        if (type == QEvent::Close) return close(receiver, event, working);
        // A press held repeats at the pace of the work, as a key held does: none of its repeats comes during
        // the work, nor before the input kept is done (its release among it stops it), the next after that.
        // In a modal box the work opened it repeats as usual.
        if (type == QEvent::Timer && (working || !held_.empty()) && repeatsHeld(receiver) &&
            !(working && forTheWork(receiver)))
            return true;
        if (!isInput(type)) return false;
        if (working) return !forTheWork(receiver) && keepInput(receiver, event, true);
        // What the kept input does meets the user's input of now as it would have: a modal box it opens.
        if (doing_ > 0) return false;
        // Input after the work waits behind what the work kept.
        if (!held_.empty()) return keepInput(receiver, event, false);
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && receiver->isWindowType())
            noteKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    void customEvent(QEvent* event) override {
        if (event->type() == DoNext) doKept();
    }

  private:
    using QObject::QObject;

    // Input kept to be done once the work ends: the object it was meant for (the window system's window for
    // what the window system gave), of a key the object that had the focus of that window as it came, and
    // whether it came during the work.
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        QPointer<QObject> focus;
        bool duringWork;
    };

    // Whether the program has windows: a tool that has none (a benchmark) does long work too.
    static bool windowed() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

    // Whether the object is in a modal box the work itself opened (a message), which takes its input at once.
    bool forTheWork(const QObject* o) const {
        return inModalWindow(const_cast<QObject*>(o)) && windowOf(o) != modalAtStart_;
    }

    // Keeps input for later, in the order it came; returns whether it was taken from its way. A key's
    // question whether a shortcut may take it is answered "no" (the press comes next and is kept; the
    // shortcuts are asked again as it is done); a drag is refused; a touch or a pen is left untaken, so that
    // it comes again as the pointer's buttons and moves, which are kept.
    bool keepInput(QObject* receiver, QEvent* event, bool working) {
        const QEvent::Type type = event->type();
        if (isDrag(type)) return working;
        if (isTouchOrPen(type)) {
            event->ignore();
            return true;
        }
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Of the pointer's moves with no button down, the last is all that matters.
        if (type == QEvent::MouseMove && !held_.empty() && held_.back().receiver == receiver &&
            held_.back().event->type() == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton &&
            static_cast<QMouseEvent*>(held_.back().event.get())->buttons() == Qt::NoButton)
            held_.pop_back();
        QPointer<QObject> focus;
        if (auto* window = qobject_cast<QWindow*>(receiver);
            window && (type == QEvent::KeyPress || type == QEvent::KeyRelease))
            focus = keyTarget(window);
        held_.push_back({receiver, copyOf(event), focus, working});
        if (working && receiver->isWindowType() &&
            (type == QEvent::KeyPress || type == QEvent::MouseButtonPress))
            ++pressesKept_;
        if (!working) doKeptLater();
        return true;
    }

    // The input kept, done one event at each turn of the loop, the first once the loop turns after what the
    // work's click does next: the timers, posted events and repaints that what one does brings come before
    // the next, as they would have come between the user's events.
    void doKeptLater() {
        if (doDue_ || held_.empty()) return;
        doDue_ = true;
        QCoreApplication::postEvent(this, new QEvent(DoNext), Qt::LowEventPriority);
    }
    // The next input kept, as it would have been done then, but for the repeats of the keys (the work's input
    // is one step of each key) and for what a window under a modal box or a window gone would not have taken.
    // What came after input that opened a modal box would have gone to that box or been kept from the windows
    // under it: it is dropped, also once the box has closed. A work that what is done begins keeps what comes
    // during it behind what is left.
    void doKept() {
        doDue_ = false;
        while (works_ == 0 && !held_.empty()) {
            Held h = std::move(held_.front());
            held_.pop_front();
            if (!h.receiver || underModalBox(h.receiver)) continue;
            const QEvent::Type type = h.event->type();
            if (h.duringWork && (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
                droppedKept(static_cast<QKeyEvent*>(h.event.get())))
                continue;
            // A key's focus given back before the focus is looked at: giving it back is no move of the
            // user's.
            const QPointer<QWidget> aimed = giveFocusBack(h);
            const QPointer<QWidget> focusBefore = QApplication::focusWidget();
            ++doing_;
            deliver(h, aimed);
            --doing_;
            if (QApplication::focusWidget() != focusBefore) focusMoved_ = true;
            break;
        }
        if (works_ == 0 && !held_.empty()) return doKeptLater();
        closeLater(0);
    }
    // Whether a key's event kept during the work is a repeat, dropped: a press marked as one or that came at
    // the time of its key's release before it (the window system tells a repeat so too, unmarked: on X11 Qt
    // marks only those it sees together), once the key has been held down as long as a key is before it
    // repeats; and the release before such a press. A key pressed again at once (or by a program that types)
    // looks the same but for the time it was held: it is no repeat. A key held goes on at the pace of the
    // work: its repeats after the work are done.
    bool droppedKept(const QKeyEvent* k) {
        if (k->type() == QEvent::KeyPress) return !noteKey(k);
        auto next = held_.begin();
        for (; next != held_.end(); ++next) {
            const QEvent::Type type = next->event->type();
            if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
                static_cast<const QKeyEvent*>(next->event.get())->key() == k->key())
                break;
        }
        if (next != held_.end() && next->event->type() == QEvent::KeyPress && next->duringWork &&
            repeats(static_cast<const QKeyEvent*>(next->event.get()), k->timestamp())) {
            held_.erase(next);
            return true;
        }
        noteKey(k);
        return false;
    }
    // Whether a press is a repeat of its key held down, its release before it at the time given.
    bool repeats(const QKeyEvent* press, std::optional<quint64> releasedAt) const {
        const bool told = press->isAutoRepeat() || releasedAt == press->timestamp();
        const auto down = pressedAt_.constFind(press->key());
        return told && down != pressedAt_.constEnd() && press->timestamp() >= *down + RepeatsAfter;
    }
    // Takes note of a key's press or release the window system gave: the time it went down, unless the press
    // is a repeat, and the time it was let go. Returns whether it is a press of its own or a release.
    bool noteKey(const QKeyEvent* k) {
        const auto released = releasedAt_.constFind(k->key());
        if (k->type() == QEvent::KeyRelease) {
            releasedAt_[k->key()] = k->timestamp();
            return true;
        }
        if (repeats(k, released == releasedAt_.constEnd() ? std::nullopt : std::optional(*released)))
            return false;
        pressedAt_[k->key()] = k->timestamp();
        return true;
    }

    // A key kept goes to the object of its window that had the focus as it was typed, unless input done since
    // moved the focus: the focus is given back to it, should the work have moved it (a key typed after the
    // work moved the focus was aimed where the work put it). Returns that object, none when the key goes
    // where the focus is. The user did not move the focus: it is given back as KeptFocus gives it back, so
    // that no handler of the user's entry runs (a box would select its text, and the next key typed would
    // replace it).
    QWidget* giveFocusBack(const Held& h) {
        const QEvent::Type type = h.event->type();
        auto* window = qobject_cast<QWindow*>(h.receiver.data());
        if (focusMoved_ || !window || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
            return nullptr;
        QWidget* target = keyTarget(window);
        auto* aimed = qobject_cast<QWidget*>(h.focus.data());
        if (!target || !aimed || aimed == target || aimed->window()->windowHandle() != window ||
            !aimed->isVisible() || !aimed->isEnabled() || aimed->focusPolicy() == Qt::NoFocus ||
            QWidget::keyboardGrabber() || QApplication::activePopupWidget())
            return nullptr;
        aimed->setFocus(Qt::ActiveWindowFocusReason);
        return aimed;
    }

    // Input kept is done as the window system's would have been, through Qt's own handling of it. The
    // pointer's buttons, moves and the wheel go to the window at the point of it they were aimed at (its
    // grabs, its double clicks as the window system's timing made them, the focus a click gives, the popups),
    // told as the window system's. A key goes to the window it was aimed at: to the object given (the focus
    // given back to it), or else where the window's focus is, and through the shortcuts first, as Qt does
    // with a key that the program hands.
    void deliver(const Held& h, QWidget* aimed) {
        QObject* receiver = h.receiver;
        QEvent* event = h.event.get();
        auto* window = qobject_cast<QWindow*>(receiver);
        if (const auto* p = dynamic_cast<const QSinglePointEvent*>(event); p && window) {
            const std::unique_ptr<QEvent> now = placed(p, window->mapToGlobal(p->scenePosition()));
            QCoreApplication::instance()->notify(window, now.get());
            return;
        }
        if (window && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            if (QWidget* target = aimed ? aimed : keyTarget(window)) {
                QCoreApplication::sendEvent(target, event);
                return;
            }
        }
        if (event->spontaneous())
            QCoreApplication::instance()->notify(receiver, event);
        else
            QCoreApplication::sendEvent(receiver, event);
    }

    // The busy pointer while a work keeps input, but over a modal box the work opened to ask the user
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
            if (closing_.contains(win)) return working && keepClose(shownBy(win), event);
            // Told here, so that what it does is known to run until it ends.
            closing_.insert(win);
            QEvent* const outer = std::exchange(delivering_, event);
            QCoreApplication::sendEvent(win, event);
            delivering_ = outer;
            closing_.remove(win);
            return true;
        }
        if (!working || !event->spontaneous() || inModalWindow(receiver)) return false;
        return keepClose(closedWindow(receiver), event);
    }
    bool keepClose(QWidget* window, QEvent* event) {
        if (!window || window->isModal()) return false;
        if (!kept_.contains(window)) kept_.append(window);
        event->ignore();
        return true;
    }
    // The kept closes, one after the other, once no work runs, the input kept is done and no modal box asks
    // the user something: the window would not have taken a close then.
    void closeLater(int ms) {
        if (kept_.isEmpty() || closeDue_) return;
        closeDue_ = true;
        QTimer::singleShot(ms, this, [this] {
            closeDue_ = false;
            if (works_ > 0 || !held_.empty())
                return; // the work's end, or the input kept once done, closes them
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
    // The event that does the next input kept.
    static constexpr QEvent::Type DoNext = QEvent::Type(QEvent::User + 0x4c57);
    static inline QPointer<InputGate> gate_;
    int works_ = 0;
    std::deque<Held> held_; // the input kept during a work, and after it till that is done, in order
    bool doDue_ = false;
    int doing_ = 0;           // the input kept being done
    bool focusMoved_ = false; // input done since the work ended moved the focus
    // When each key was last pressed of its own (not a repeat) and last let go, by the window system's clock.
    QHash<int, quint64> pressedAt_, releasedAt_;
    // How long a key is held down before it repeats, at the least the window systems let it be set, in
    // milliseconds.
    static constexpr quint64 RepeatsAfter = 100;
    QList<QPointer<QWidget>> kept_; // the windows whose closes the user asked during a work, in that order
    QSet<const QWindow*> closing_;  // the windows whose closes are being told
    QEvent* delivering_ = nullptr;  // the close being told
    bool closeDue_ = false;
    bool busy_ = false;
    int pressesKept_ = 0; // of the window system's presses, those that came during works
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

bool LongWork::inputKept() {
    const InputGate* gate = InputGate::find();
    return gate && gate->inputKept();
}

int LongWork::pressesKept() {
    const InputGate* gate = InputGate::find();
    return gate ? gate->pressesKept() : 0;
}

void LongWork::step(bool now) {
    if (!now && sinceRepaint_.elapsed() < RepaintEvery) return;
    // The window system first tells what it uncovered; then the windows paint.
    if (now) QGuiApplication::sync();
    QCoreApplication::processEvents();
    sinceRepaint_.restart();
}
