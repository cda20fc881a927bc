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

// Kept across a modal dialog: when it closes, the window that was active is active again and the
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
