#include "widgets.h"

#include "fields.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/units.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <utility>

namespace {

// Draws the cells of the current row in the current row's colours while the grid has the focus.
class CurrentRowDelegate : public QStyledItemDelegate {
  public:
    explicit CurrentRowDelegate(QAbstractItemView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!grid_->hasFocus() || index.row() != grid_->currentIndex().row()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem current(option);
        current.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        current.backgroundBrush = vbColor(Fields::CurrentRowBack);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            current.palette.setColor(group, QPalette::Text, vbColor(Fields::CurrentRowText));
        painter->fillRect(option.rect, vbColor(Fields::CurrentRowBack));
        QStyledItemDelegate::paint(painter, current, index);
    }

  protected:
    // Watches the grid only (its cells have no editors): Qt repaints the cell the focus leaves or reaches,
    // not its row. A grid destroyed while it has the focus loses it when only its widget part is left: it is
    // a grid no more then, and its view is not asked for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (auto* grid = qobject_cast<QAbstractItemView*>(watched)) grid->viewport()->update();
        return false;
    }

  private:
    QAbstractItemView* grid_;
};

// Space and Return, as they press a button.
class ButtonKeys : public QObject {
  public:
    ButtonKeys(QWidget* control, std::function<void()> act) : QObject(control), act_(std::move(act)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!pressesButton(key)) return false;
        // A key held down presses once, as it does a button.
        if (!key->isAutoRepeat()) act_();
        return true;
    }

  private:
    std::function<void()> act_;
};

} // namespace

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, TwRect rect,
                  Qt::Alignment align, double pointSize, std::uint32_t textColour, std::uint32_t backColour,
                  bool bold) {
    auto* label = new Label(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align & Qt::AlignVertical_Mask ? align : align | Qt::AlignTop);
    label->setWordWrap(true);
    label->setWholeText(!caption.isEmpty());
    label->setFont(programFont(pointSize, bold));
    placeTw(label, rect.left, rect.top, rect.width, rect.height);
    Fields::setForeColor(label, textColour);
    if (backColour != Transparent) Fields::setBackColor(label, backColour);
    return label;
}

QLabel* makeCounter(QWidget* parent, const QString& name, const QString& count, double left, double top,
                    const QString& toolTip, Qt::Alignment align) {
    QLabel* label =
        makeLabel(parent, name, count, {left, top, 525, 240}, align, 8.25, 0, Fields::LightYellow);
    static_cast<Label*>(label)->setWidening(false);
    label->setToolTip(toolTip);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, TwRect rect,
                        double pointSize, const QString& toolTip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(programFont(pointSize));
    button->setToolTip(toolTip);
    button->setAutoDefault(false);
    placeTw(button, rect.left, rect.top, rect.width, rect.height);
    return button;
}

QWidget* navyLine(QWidget* parent, double x1, double y1, double x2, double y2, std::uint32_t colour) {
    auto* line = new QFrame(parent);
    Fields::setBackColor(line, colour);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (x1 == x2)
        placeTw(line, x1, std::min(y1, y2), TwipsPerPixel, std::abs(y2 - y1));
    else
        placeTw(line, std::min(x1, x2), y1, std::abs(x2 - x1), TwipsPerPixel);
    return line;
}

bool passFocusOn(QEvent* event, QWidget* to) {
    if (event->type() != QEvent::FocusIn || !to) return false;
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // Tab and Shift+Tab go on their way past the control that passes the focus on. Sent to `to` (a sink that
    // Tab does not reach, hidden under another control), the focus would show nowhere, and Shift+Tab would
    // come straight back to where the user was.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        QWidget* passing = QApplication::focusWidget();
        if (QWidget* next = passing ? nextInTabOrder(passing, reason == Qt::TabFocusReason) : nullptr) {
            next->setFocus(reason);
            return true;
        }
    }
    to->setFocus(Qt::OtherFocusReason);
    return true;
}

void showCurrentRowWhenFocused(QAbstractItemView* grid) {
    auto* delegate = new CurrentRowDelegate(grid);
    grid->setItemDelegate(delegate);
    grid->installEventFilter(delegate);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, delegate,
                     [grid] { grid->viewport()->update(); });
}

void answerButtonKeys(QWidget* control, std::function<void()> act) {
    control->installEventFilter(new ButtonKeys(control, std::move(act)));
}

bool ownEnabled(const QWidget* w) {
    return !w->testAttribute(Qt::WA_ForceDisabled);
}
