#pragma once

// The counters frame of the Show - Edit windows (Frame1) and the Reduce - Extend label under it: the
// selection counters, the scroll bar and order box that browse the selection, Modify, Remove, Accept and
// Cancel, and the removed-records counter. The Recording Show - Edit window has the same frame as the
// Records I windows.
//
//   buildBrowseFrame(root, recordsOne, fields)   the controls, extended; Accept and Cancel disabled in
//                                                the Records I design, enabled in the Records II one
//   toggleBrowseFrame(frame, texts)              Reduce or Extend by the label's caption; returns whether
//                                                the frame is now reduced (Memo<Abr>RedAmp)
//   showRemoveState(frame)                       Remove chosen: Modify, the scroll bar and the order box off,
//                                                Accept and Cancel on
//   ModeFocus(frame, browsing)                   the focus across the steps that change the window's mode
//   countRemoval(state, data)                     a record removed: one less in the table, the selection's
//                                                counter and the position step back (before the reload)
//   showRemovalCounted(frame, state)              the removed-records counter one up, the selection's shown
//                                                (after the reload)
//   backOnShownRecord(frame, state, data, shown)   after a record that could not be read: the scroll bar, the
//                                                selection's position and Posicion back on the record the
//                                                window shows (1-based); false when it shows none, or the
//                                                selection no longer reaches it
//   followScrollBar(frame, browse, shown)         browse(value) to the scroll bar's value, and again while
//                                                the bar moved meanwhile (its own repeat, an arrow held while
//                                                a picture decoded, is not acted on during a browse): shown()
//                                                gives the position the window then shows, 0 for none
//   connectBrowseFrame(frame, window)            the controls to the window's handlers of the same names
//
// The windows that show the frame hold its controls as their own (they derive from BrowseFrame), so that
// code and tests reach them by their names. The order box lies over the frame at its place in it but is the
// window's control: a number wider than the box widens it past the frame's edge, over the window's backdrop.

#include "platform/controls.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <cstdint>
#include <functional>

class DataControl;
class FormBasesDatos;
struct KindState;
class QFrame;
class QLabel;
class QWidget;

struct BrowseFrame {
    QFrame* Frame1 = nullptr;
    QLabel* LabNumRegSeleccion = nullptr;
    QLabel* LabNumFiltros = nullptr;
    QLabel* LabNumRegEliminados = nullptr;
    QLabel* LabOrden = nullptr;
    QScrollBar* HScroll = nullptr;
    TextBox* TxtOrden = nullptr;
    QPushButton* BtnModificar = nullptr;
    QPushButton* BtnEliminar = nullptr;
    QPushButton* BtnGuardar = nullptr;
    QPushButton* BtnDeshacer = nullptr;
    ClickLabel* BtnReducirAmpliar = nullptr;
    // The control that had the focus when browsing was left for Modify or Remove.
    QPointer<QWidget> browsingFocus;
};

BrowseFrame buildBrowseFrame(QWidget* root, bool recordsOne, const QString& fieldsPerRecord);
bool toggleBrowseFrame(const BrowseFrame& frame, const FormBasesDatos& texts);
void showRemoveState(BrowseFrame& frame);

// Around the steps that put the window in a mode: browsing, or modifying and removing (browsing false).
// Leaving browsing, the control that has the focus in the window is kept. Coming back to it (Accept, Cancel),
// Qt would pass the focus of Accept or Cancel, as they are disabled, on to the next control that takes it at
// that moment, which browsing may not stop at (the picture): the focus leaves its control first, and at the
// end goes to the control kept, when browsing stops at it, or else to the window's first stop. The focus
// elsewhere than in the window stays where it is.
class ModeFocus {
  public:
    ModeFocus(BrowseFrame& frame, bool browsing);
    ~ModeFocus();
    ModeFocus(const ModeFocus&) = delete;
    ModeFocus& operator=(const ModeFocus&) = delete;

  private:
    BrowseFrame& frame_;
    QPointer<QWidget> root_;
};
void countRemoval(KindState& s, DataControl& d);
void showRemovalCounted(const BrowseFrame& frame, KindState& s);
bool backOnShownRecord(const BrowseFrame& frame, KindState& s, DataControl& d, std::int64_t shown);
void followScrollBar(const BrowseFrame& frame, const std::function<void(int value)>& browse,
                     const std::function<std::int64_t()>& shown);

template <class Window> void connectBrowseFrame(const BrowseFrame& frame, Window* w) {
    QObject::connect(frame.HScroll, &QScrollBar::valueChanged, w, [w] { w->HScroll_Change(); });
    QObject::connect(frame.TxtOrden, &QLineEdit::textChanged, w, [w] { w->TxtOrden_Change(); });
    QObject::connect(frame.BtnModificar, &QPushButton::clicked, w, [w] { w->BtnModificar_Click(); });
    QObject::connect(frame.BtnEliminar, &QPushButton::clicked, w, [w] { w->BtnEliminar_Click(); });
    QObject::connect(frame.BtnGuardar, &QPushButton::clicked, w, [w] { w->BtnGuardar_Click(); });
    QObject::connect(frame.BtnDeshacer, &QPushButton::clicked, w, [w] { w->BtnDeshacer_Click(); });
    QObject::connect(frame.BtnReducirAmpliar, &ClickLabel::clicked, w, [w] { w->BtnReducirAmpliar_Click(); });
}
