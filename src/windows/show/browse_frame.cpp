/*
 * Builds the controls with which a Show - Edit window walks its selection, and keeps them in step
 * with the kind's state and the data control. The window holds the control pointers in a
 * BrowseFrame, while counts and position lie in KindState. The scroll bar and Posicion count from
 * 1, the data control's positions from 0, hence the subtractions of 1. buildBrowseFrame comes
 * first, then the handlers are connected, and the other functions work on the built frame. On a
 * removal, countRemoval computes the selection's numbers that showRemovalCounted later shows.
 */
#include "browse_frame.h"

#include "data/data_control.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/units.h"
#include "windows/common/backdrop.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

using Fields::Grey;
using Fields::LightGrey;
using Fields::LightYellow;

// The control that has the focus, when it is one of root's.
QWidget* focusIn(QWidget* root) {
    QWidget* focus = QApplication::focusWidget();
    // The focus in another window, or no focus at all, gives null, which ModeFocus takes as
    // nothing to keep or restore.
    return focus && root && root->isAncestorOf(focus) ? focus : nullptr;
}
using Fields::Navy;
// The counters frame, extended and reduced.
constexpr double FrameLeft = 300, FrameWidth = 3000;
// Extended, the frame ends at 3750 + 3870 = 7620, just above the Reduce label at 7770; reduced, it
// ends at 4260 + 2255 = 6515.
constexpr double FrameTop = 3750, FrameHeight = 3870, ReducedTop = 4260, ReducedHeight = 2255;
// The order box's place in the frame.
const TwRect OrderPlace{2445, 1650, 525, 240};

// The names of the counters frame's labels differ between the two groups' designs.
struct FrameNames {
    const char* fieldsSelected;
    const char* fieldsRemoved;
    const char* previousNext;
    const char* letters[5]; // R, F, Fl beside the selection counters; R, F beside the removed ones
};
// The same name can mean different labels: Label11 is the Previous - Next caption here, but the
// fields count of the removed records in the Records II design. The initializers follow the order
// of the fields above.
const FrameNames RecordsOneFrame{
    "Label6", "Label14", "Label11", {"Label7", "Label8", "Label9", "Label12", "Label13"}};
const FrameNames RecordsTwoFrame{
    "Label5", "Label11", "Label6", {"Label8", "Label9", "Label10", "Label12", "Label13"}};

// The order box lies over the frame, at its place in it.
void placeOrderBox(const BrowseFrame& b) {
    // Box and frame are both children of the window, so the frame's position turns a place in the
    // frame into one in the window: extended, the box's top is 3750 + 1650 = 5400 twips. The box
    // does not move with the frame, so this must run again after each move of it.
    b.TxtOrden->setPlace(twipsRect(OrderPlace.left, OrderPlace.top, OrderPlace.width, OrderPlace.height)
                             .translated(b.Frame1->pos()));
}

} // namespace

// Places are twips in the frame for the children of f, but in the window for the order box and the
// Reduce label. No handler of the window is connected yet, so the starting values set here run
// none.
BrowseFrame buildBrowseFrame(QWidget* root, bool recordsOne, const QString& fieldsPerRecord) {
    BrowseFrame b;
    const FrameNames& names = recordsOne ? RecordsOneFrame : RecordsTwoFrame;
    b.Frame1 = new QFrame(root);
    b.Frame1->setObjectName(QStringLiteral("Frame1"));
    Fields::setBackColor(b.Frame1, Grey);
    placeTw(b.Frame1, FrameLeft, FrameTop, FrameWidth, FrameHeight);
    QWidget* f = b.Frame1;

    // Lines first: later siblings are drawn over them, so the labels, counters and scroll bar
    // cover the parts they cross. The upper line ends at 2400 and the lower starts at 3000, each
    // 15 twips inside the Shape1 box (2385 to 3015), so that they meet it.
    navyLine(f, 1365, 435, 1365, 2400);
    navyLine(f, 1365, 3000, 1365, 3300);
    auto* shape1 = new QFrame(f);
    // The style sheet below selects by this object name; without it the border would not be drawn.
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid #000080; background: none; }"));
    placeTw(shape1, 600, 2385, 1545, 630);

    makeLabel(f, QStringLiteral("Label2"), QStringLiteral("RECORDS"), {765, 0, 1215, 195}, Qt::AlignHCenter,
              6.75, Navy, LightGrey);
    makeLabel(f, QStringLiteral("Label3"), QStringLiteral("Show"), {765, 285, 1215, 300}, Qt::AlignHCenter,
              9.75, 0, LightGrey);
    makeLabel(f, QStringLiteral("Label4"), QStringLiteral("Selection"), {60, 915, 1215, 270},
              Qt::AlignHCenter, 8.25, 0, LightGrey);

    b.LabNumRegSeleccion = makeCounter(f, QStringLiteral("LabNumRegSeleccion"), "0", 1560, 645,
                                       QStringLiteral("No. of Selected Records"));
    // The pointer is not kept, as the number of fields per record is the same for the whole kind
    // and does not change while browsing.
    makeCounter(f, names.fieldsSelected, fieldsPerRecord, 1560, 930,
                QStringLiteral("No. of Fields per Selected Record"));
    b.LabNumFiltros = makeCounter(f, QStringLiteral("LabNumFiltros"), "0", 1560, 1215,
                                  QStringLiteral("No. of Selected Filters"));
    b.LabNumRegEliminados = makeCounter(f, QStringLiteral("LabNumRegEliminados"), "0", 2280, 2925,
                                        QStringLiteral("No. of Removed Records"));
    makeCounter(f, names.fieldsRemoved, fieldsPerRecord, 2280, 3210,
                QStringLiteral("No. of Fields per Removed Record"));
    // Kept in the order of FrameNames::letters, as the loop pairs the two by index. The tops
    // repeat those of the counters: 645, 930, 1215, 2925 and 3210.
    const std::pair<const char*, TwRect> letters[] = {{"R", {2160, 645, 105, 240}},
                                                      {"F", {2160, 930, 105, 240}},
                                                      {"Fl", {2160, 1215, 165, 240}},
                                                      {"R", {2880, 2925, 105, 240}},
                                                      {"F", {2880, 3210, 105, 240}}};
    for (int i = 0; i < 5; ++i)
        makeLabel(f, names.letters[i], letters[i].first, letters[i].second, Qt::AlignLeft, 8.25);

    b.HScroll = new ScrollBar(Qt::Horizontal, f);
    b.HScroll->setObjectName(QStringLiteral("HScroll"));
    // One position only until the window sets the range for its selection. Values are 1-based
    // record positions, so the minimum stays 1.
    b.HScroll->setRange(1, 1);
    b.HScroll->setValue(1);
    b.HScroll->setSingleStep(1);
    b.HScroll->setPageStep(1);
    // A drag reports its value on release only, so the records passed on the way are not read.
    b.HScroll->setTracking(false);
    b.HScroll->setFocusPolicy(Qt::TabFocus);
    placeTw(b.HScroll, 420, 1620, 1905, 360);
    makeLabel(f, names.previousNext, QStringLiteral("Previous   -   Next"), {420, 2040, 1905, 210},
              Qt::AlignHCenter, 6.75, 0, LightGrey);

    // The window's, not the frame's: a long number widens it past the frame's edge, over the backdrop.
    b.TxtOrden = new TextBox(root);
    // Made after the frame, so it is stacked above it, where it would otherwise be hidden.
    b.TxtOrden->setObjectName(QStringLiteral("TxtOrden"));
    b.TxtOrden->setMaxLengthLimit(5);
    b.TxtOrden->setTextFromCode(QStringLiteral("1"));
    b.TxtOrden->selectAllOnFocus = false;
    b.TxtOrden->setFocusPolicy(Qt::ClickFocus);
    b.TxtOrden->setFont(programFont(8.25));
    // Every order number whole, however many digits the selection has.
    b.TxtOrden->setWholeText(true);
    b.TxtOrden->setFrame(false);
    Fields::setBackColor(b.TxtOrden, LightYellow);
    b.TxtOrden->setToolTip(QStringLiteral("Order No. of the Record. Insert No."));
    // The function below keeps a copy of the pointer and not a reference to b, which is local to
    // this call.
    TextBox* order = b.TxtOrden;
    order->setRoomBeside([order](const QRect& place) { return Backdrop::roomRightOf(order, place); });
    placeOrderBox(b);
    b.LabOrden = makeLabel(f, QStringLiteral("LabOrden"), QStringLiteral("Order"),
                           {OrderPlace.left, 1905, OrderPlace.width, 210}, Qt::AlignHCenter, 6.75);

    b.BtnModificar = makeButton(f, QStringLiteral("BtnModificar"), QStringLiteral("Modify"),
                                {0, 2535, 1215, 330}, 8.25, QStringLiteral("Modify the Record"));
    b.BtnEliminar = makeButton(f, QStringLiteral("BtnEliminar"), QStringLiteral("Remove"),
                               {1530, 2535, 1215, 330}, 8.25, QStringLiteral("Remove the Record"));
    b.BtnGuardar =
        makeButton(f, QStringLiteral("BtnGuardar"), QStringLiteral("Accept"), {765, 3135, 1215, 330}, 8.25,
                   QStringLiteral("Accept Modify-Remove the Record"));
    b.BtnDeshacer =
        makeButton(f, QStringLiteral("BtnDeshacer"), QStringLiteral("Cancel"), {765, 3540, 1215, 330}, 8.25,
                   QStringLiteral("Cancel Modify-Remove the Record"));
    // Records I windows start with Accept and Cancel disabled; Records II windows with them enabled.
    b.BtnGuardar->setEnabled(!recordsOne);
    b.BtnDeshacer->setEnabled(!recordsOne);

    b.BtnReducirAmpliar = new ClickLabel(root);
    b.BtnReducirAmpliar->setObjectName(QStringLiteral("BtnReducirAmpliar"));
    b.BtnReducirAmpliar->setText(QStringLiteral("Reduce"));
    b.BtnReducirAmpliar->setWholeText(true);
    b.BtnReducirAmpliar->setAlignment(Qt::AlignCenter);
    b.BtnReducirAmpliar->setFont(programFont(6.75));
    Fields::setBackColor(b.BtnReducirAmpliar, LightGrey);
    b.BtnReducirAmpliar->setToolTip(QStringLiteral("Reduce-Extend"));
    b.BtnReducirAmpliar->setFocusPolicy(Qt::TabFocus);
    placeTw(b.BtnReducirAmpliar, 300, 7770, 780, 210);
    return b;
}

// The caption is the only record of the frame's state: EtiReducir means it is extended now, and
// any other text extends it.
bool toggleBrowseFrame(const BrowseFrame& b, const FormBasesDatos& texts) {
    b.Frame1->setVisible(false);
    const bool reduce = b.BtnReducirAmpliar->text() == texts.EtiReducir;
    if (reduce) {
        // Modify and Remove start at 2535, below the reduced height of 2255, and so do Accept,
        // Cancel and the removed-records counters.
        placeTw(b.Frame1, FrameLeft, ReducedTop, FrameWidth, ReducedHeight);
        b.BtnReducirAmpliar->setText(texts.EtiAmpliar);
    } else {
        // Cancel ends at 3540 + 330 = 3870, exactly the frame's height. The test below asks for
        // the whole button inside the frame, so one placed lower would lose its Tab stop.
        placeTw(b.Frame1, FrameLeft, FrameTop, FrameWidth, FrameHeight);
        b.BtnReducirAmpliar->setText(texts.EtiReducir);
    }
    placeOrderBox(b);
    // The reduced frame cuts off its lower buttons: what the mouse cannot reach, Tab does not reach either,
    // as the focus there would not show.
    for (QPushButton* button : {b.BtnModificar, b.BtnEliminar, b.BtnGuardar, b.BtnDeshacer})
        button->setFocusPolicy(b.Frame1->rect().contains(button->geometry()) ? Qt::StrongFocus : Qt::NoFocus);
    b.Frame1->setVisible(true);
    return reduce;
}

void showRemoveState(BrowseFrame& frame) {
    // Before the controls are disabled: a focused control that is disabled loses the focus, and
    // the wrong one, or none, would be kept.
    const ModeFocus focus(frame, false);
    frame.BtnModificar->setEnabled(false);
    frame.BtnGuardar->setEnabled(true);
    frame.BtnDeshacer->setEnabled(true);
    frame.HScroll->setEnabled(false);
    frame.TxtOrden->setEnabled(false);
}

ModeFocus::ModeFocus(BrowseFrame& frame, bool browsing) : frame_(frame) {
    QWidget* root = frame.Frame1->parentWidget();
    QWidget* focus = focusIn(root);
    if (!browsing) {
        // root_ stays null on this way, so the destructor moves nothing.
        frame.browsingFocus = focus;
    } else if (focus) {
        root_ = root;
        focus->clearFocus();
    }
}

ModeFocus::~ModeFocus() {
    // root_ is also null when the focus was outside the window or the window is gone. A focus that
    // the steps in between have set in the window is left where it is.
    if (!root_ || focusIn(root_)) return;
    QWidget* kept = frame_.browsingFocus;
    // The kept control is held by a QPointer, so one deleted meanwhile reads as null and the first
    // stop is taken.
    QWidget* to = kept && root_->isAncestorOf(kept) && isTabStop(kept) ? kept : firstInTabOrder(root_);
    if (to) to->setFocus(Qt::OtherFocusReason);
}

void countRemoval(KindState& s, DataControl& d) {
    --s.Cont;
    const std::int64_t c = d.RecordCount();
    // Nothing is left to move to; Posicion goes back to its lowest value, 1, and not to 0.
    if (c == 0) {
        s.Posicion = 1;
        s.ContSel = 0;
        return;
    }
    // Removing record 3 of 5 gives Posicion 2 and c = 4, so the data control moves to min(2, 4) -
    // 1 = 1, the second record. Removing the first keeps Posicion 1 and shows the one that
    // followed it.
    if (s.Posicion != 1) --s.Posicion;
    s.ContSel = c;
    d.setAbsolutePosition(std::min(s.Posicion, c) - 1);
}

void showRemovalCounted(const BrowseFrame& frame, KindState& s) {
    // The label is the source of the count, not ContEli: a label showing 2 gives 3 whatever the
    // state held.
    s.ContEli = clampedInteger(val(frame.LabNumRegEliminados->text())) + 1;
    frame.LabNumRegEliminados->setText(QString::number(s.ContEli));
    frame.LabNumRegSeleccion->setText(QString::number(s.ContSel));
}

bool backOnShownRecord(const BrowseFrame& frame, KindState& s, DataControl& d, std::int64_t shown) {
    // A shown of 0 means no record. The bar's maximum is an int, so the check against it also
    // keeps the cast below from losing digits.
    if (shown < 1 || shown > d.RecordCount() || shown > frame.HScroll->maximum()) return false;
    frame.HScroll->setValue(static_cast<int>(shown));
    // After setValue, which can run the window's HScroll_Change: whatever that leaves in the
    // position and in Posicion is replaced here.
    d.setAbsolutePosition(shown - 1);
    s.Posicion = shown;
    return true;
}

void followScrollBar(const BrowseFrame& frame, const std::function<void(int value)>& browse,
                     const std::function<std::int64_t()>& shown) {
    for (;;) {
        // Read once per turn, because the bar can move while browse runs and the result must be
        // compared with the value asked for.
        const int value = frame.HScroll->value();
        browse(value);
        // Another record shown (none, or the last one read after a failure) ends it: the window put the bar
        // back where it agrees.
        const std::int64_t now = shown();
        // With the bar at 5 and moved to 7 during browse(5), shown() gives 5, equal to value but
        // not to the bar, so the loop runs browse(7) and ends when both agree on 7.
        if (now != value || now == frame.HScroll->value()) return;
    }
}
