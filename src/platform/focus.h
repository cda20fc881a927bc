#pragma once

#include <QPointer>
#include <QWidget>

// The keyboard focus as the program's designs expect it from the desktop: a window that opens has it
// in its first control, and a modal dialog gives it back when it closes.

// The first control of root in tab order that can take the focus (enabled, shown, reached by Tab),
// or nullptr when root has none.
QWidget* firstInTabOrder(QWidget* root);

// Once the steps that open root have run (the event loop's next turn), gives the focus to root's first
// control in tab order, or to root itself when it has none. Leaves it alone when those steps put it
// somewhere in root, or when root was closed meanwhile. Focus handlers run as for a focus set by code.
void focusOnEntry(QWidget* root);

// Follows, for the whole application, the scroll bar a mouse button went down on, until the button comes up:
// a modal dialog that opens lets go of it (ModalFocus). Call once the application object exists.
void followMousePresses();

// Kept across a modal dialog: as the desktop gives the mouse to a dialog that opens, a scroll bar still
// pressed (its arrow repeating a step while the button is down) is let go first, so that it does not step
// on, and open the dialog again, behind the dialog's back. When the dialog closes, the window that was active is active again and the
// control that had the focus has it again. No focus handler runs: the user did not move the focus.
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
