#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

// The keyboard focus as the program's designs expect it from the desktop: a window that opens has it
// in its first control, and a modal dialog gives it back when it closes.

// The first control of root in tab order that can take the focus (enabled, shown, reached by Tab),
// or nullptr when root has none.
QWidget* firstInTabOrder(QWidget* root);

// Once the steps that open root have run (the event loop's next turn), gives the focus to root's first
// control in tab order, or to root itself when it has none. Leaves it alone when those steps put it
// somewhere in root, or when root was closed meanwhile. Focus handlers run as for a focus set by code.
void focusOnEntry(QWidget* root);

// Shows, for the whole application, where the keyboard focus is, and makes Return press a button as Space
// does. Call once the application object exists.
//
// The control that has the focus (on a tab bar, its current tab) is framed by two lines a pixel wide over its
// own edge, where the frame neither covers a neighbour nor is cut by the control's container. Each line is
// black or white, whichever stands out against more of the pixels under it, so that the frame shows at least
// 3:1 against whatever the control and the windows draw there: a selected tab, a picture, a grey box.
//
// Return and Enter press the focused push button, as Space does, outside dialogs: a dialog (a message box)
// keeps Qt's meaning of Return there, its default button.
void showKeyboardFocus();

// Puts the controls one after another in the Tab chain, whatever focus policy they have now: Qt leaves out
// of the chain a control that takes no focus at that moment (a picture while it ignores clicks), and the
// controls after it would stay where they were.
void setTabChain(const std::vector<QWidget*>& chain);

// Whether Tab stops at the control in its window: enabled, shown and taking the focus by Tab.
bool isTabStop(const QWidget* w);

// The next control after from (before it, when forward is false) that Tab (Shift+Tab) reaches in from's
// window: enabled, shown and taking the focus by Tab; nullptr when there is none.
QWidget* nextInTabOrder(QWidget* from, bool forward);

// Follows, for the whole application, the scroll bar a mouse button went down on, until the button comes up:
// a modal dialog that opens lets go of it (ModalFocus). Call once the application object exists.
void followMousePresses();

// Kept across a modal dialog: as the desktop gives the mouse to a dialog that opens, a scroll bar still
// pressed (its arrow repeating a step while the button is down) is let go first, so that it does not step
// on, and open the dialog again, behind the dialog's back. When the dialog closes, the window that was active
// is active again and the control that had the focus has it again. No focus handler runs: the user did not
// move the focus.
class ModalFocus {
  public:
    ModalFocus();
    ~ModalFocus();
    ModalFocus(const ModalFocus&) = delete;
    ModalFocus& operator=(const ModalFocus&) = delete;

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

// Kept across steps that hide a control for a moment (a picture hidden while it loads). Qt passes the focus
// of a control that hides on to the next one, running that one's focus handlers, and leaves it there: the
// focus is taken from the control first, so that it is nowhere meanwhile, and given back to it at the end
// when it is shown and enabled again and no other control took the focus. No focus handler runs: the user did
// not move the focus.
class KeptFocus {
  public:
    explicit KeptFocus(QWidget* control);
    ~KeptFocus();
    KeptFocus(const KeptFocus&) = delete;
    KeptFocus& operator=(const KeptFocus&) = delete;

  private:
    QPointer<QWidget> control_;
};
