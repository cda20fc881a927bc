#include "focus.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <array>
#include <cmath>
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

// The relative luminance of a colour, as the contrast of two colours is reckoned from it.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where the frame goes on a control, in its own coordinates: a tab bar's current tab, which its keys move
// from; the whole control otherwise.
QRect framedRect(const QWidget* control) {
    if (const auto* bar = qobject_cast<const QTabBar*>(control)) {
        const QRect tab = bar->tabRect(bar->currentIndex());
        if (tab.isValid()) return tab & bar->rect();
    }
    return control->rect();
}

// The frame over the focused control: a child of it, raised over its own children, that the mouse goes
// through.
class FocusFrame : public QWidget {
  public:
    FocusFrame() {
        setObjectName(QStringLiteral("FocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void follow(QWidget* control) {
        if (parentWidget() != control) {
            hide();
            setParent(control);
        }
        setGeometry(control->rect());
        // Rendering the window for the colours sends the control a resize it still owes (one made while it
        // was hidden), which brings the frame back here: the colours being chosen are already for this size.
        if (!sampling_) chooseColours();
        show();
        raise();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (sampling_ || !parentWidget()) return;
        const QRect r = framedRect(parentWidget());
        if (r != chosenFor_ && !rechoosing_) {
            // The current tab moved: the colours are chosen for the new place once this paint is over.
            rechoosing_ = true;
            QTimer::singleShot(0, this, [this] {
                rechoosing_ = false;
                if (parentWidget()) {
                    chooseColours();
                    update();
                }
            });
        }
        QPainter p(this);
        p.setPen(outer_);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(inner_);
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }

  private:
    // What the windows draw under each line of the frame, the frame itself left out, decides its colour.
    void chooseColours() {
        QWidget* control = parentWidget();
        const QRect r = framedRect(control);
        chosenFor_ = r;
        if (r.width() < 1 || r.height() < 1) return;
        QWidget* top = control->window();
        QImage under(r.size(), QImage::Format_ARGB32);
        under.fill(Qt::white);
        sampling_ = true;
        top->render(&under, QPoint(), QRegion(QRect(control->mapTo(top, r.topLeft()), r.size())),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
        sampling_ = false;
        outer_ = standingOut(under, 0);
        inner_ = standingOut(under, 1);
    }

    // Black or white, whichever stands out (3:1) against more of the pixels of the ring inset pixels into
    // the image.
    static QColor standingOut(const QImage& image, int inset) {
        const QRect ring = image.rect().adjusted(inset, inset, -inset, -inset);
        if (ring.isEmpty()) return Qt::black;
        const std::array<QColor, 2> candidates{QColor(Qt::black), QColor(Qt::white)};
        std::array<double, 2> score{};
        const auto count = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            for (size_t i = 0; i < candidates.size(); ++i) {
                const double ratio = contrast(candidates[i], c);
                // Every pixel passed counts whole; the ratio breaks ties.
                score[i] += (ratio >= 3 ? 1000 : 0) + ratio;
            }
        };
        for (int x = ring.left(); x <= ring.right(); ++x) {
            count(x, ring.top());
            if (ring.bottom() != ring.top()) count(x, ring.bottom());
        }
        for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
            count(ring.left(), y);
            if (ring.right() != ring.left()) count(ring.right(), y);
        }
        return score[0] >= score[1] ? candidates[0] : candidates[1];
    }

    QRect chosenFor_;
    QColor outer_ = Qt::black, inner_ = Qt::white;
    bool sampling_ = false;
    bool rechoosing_ = false;
};

// Puts the frame on the control that has the focus, and presses a focused button on Return.
class KeyboardFocus : public QObject {
  public:
    KeyboardFocus() {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        qApp->installEventFilter(this);
        follow(QApplication::focusWidget());
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return pressesButton(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Resize:
            if (frame_ && watched == frame_->parentWidget()) frame_->follow(frame_->parentWidget());
            break;
        case QEvent::ChildAdded:
            // A control's new child comes over the frame: the frame goes back on top.
            if (frame_ && watched == frame_->parentWidget() &&
                static_cast<QChildEvent*>(event)->child() != frame_)
                QTimer::singleShot(0, frame_, [f = frame_] { f->raise(); });
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void follow(QWidget* now) {
        // A window as a whole (no control of it has the focus) and a popup's list show none.
        if (!now || now->isWindow() || now->window()->windowType() == Qt::Popup) {
            if (frame_) frame_->hide();
            return;
        }
        if (!frame_) frame_ = new FocusFrame;
        frame_->follow(now);
    }

    // Return and Enter on a focused push button outside a dialog press it, once a key press as Space does.
    static bool pressesButton(QObject* watched, QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() ||
            qobject_cast<QDialog*>(button->window()))
            return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }

    QPointer<FocusFrame> frame_;
};

bool takesTabFocus(const QWidget* w) {
    return !w->isWindow() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled();
}

} // namespace

void followMousePresses() {
    follower();
}

void showKeyboardFocus() {
    static QPointer<KeyboardFocus> shown;
    if (!shown && qApp) {
        shown = new KeyboardFocus;
        shown->setParent(qApp);
    }
}

QWidget* firstInTabOrder(QWidget* root) {
    // The chain of a top-level window is a ring; root's controls follow root in it.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w)) continue;
        if (takesTabFocus(w) && w->isVisibleTo(root)) return w;
    }
    return nullptr;
}

void setTabChain(const std::vector<QWidget*>& chain) {
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> kept;
    for (QWidget* w : chain)
        if (w->focusPolicy() == Qt::NoFocus) {
            kept.emplace_back(w, w->focusPolicy());
            w->setFocusPolicy(Qt::TabFocus);
        }
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    for (const auto& [w, policy] : kept)
        w->setFocusPolicy(policy);
}

bool isTabStop(const QWidget* w) {
    return takesTabFocus(w) && w->isVisibleTo(w->window());
}

QWidget* nextInTabOrder(QWidget* from, bool forward) {
    QWidget* top = from->window();
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isTabStop(w) && w->window() == top) return w;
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

KeptFocus::KeptFocus(QWidget* control) {
    if (!control->hasFocus()) return;
    control_ = control;
    control->clearFocus();
}

KeptFocus::~KeptFocus() {
    if (!control_ || control_->window()->focusWidget()) return;
    if (control_->isVisible() && control_->isEnabled()) control_->setFocus(Qt::ActiveWindowFocusReason);
}
