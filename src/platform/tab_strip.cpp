#include "tab_strip.h"

#include "units.h"

#include <QKeyEvent>

TabStrip::TabStrip(QWidget* parent, const QStringList& captions, int designTab, double widthTw,
                   double heightTw, double tabColumnTw)
    : QWidget(parent), current_(designTab) {
    resize(twipsToPixels(widthTw), twipsToPixels(heightTw));
    const int column = std::min(twipsToPixels(tabColumnTw), width());
    pages_ = new QStackedWidget(this);
    pages_->setGeometry(0, 0, width() - column, height());
    bar_ = new QTabBar(this);
    bar_->setShape(QTabBar::RoundedEast);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(false);
    bar_->setDrawBase(false);
    bar_->setGeometry(width() - column, 0, column, height());
    bar_->installEventFilter(this); // the mouse wheel must not change the tab
    for (const QString& c : captions) {
        bar_->addTab(c);
        pages_->addWidget(new QWidget(pages_));
    }
    bar_->setCurrentIndex(designTab);
    pages_->setCurrentIndex(designTab);
    // Connected only now: building the strip must not raise Click.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index == current_) return;
        const int previous = current_;
        current_ = index;
        pages_->setCurrentIndex(index);
        if (Click) Click(previous);
    });
}

void TabStrip::setTab(int tab) {
    if (tab == current_ || tab < 0 || tab >= bar_->count()) return;
    bar_->setCurrentIndex(tab);
}

QWidget* TabStrip::page(int tab) const {
    return pages_->widget(tab);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::Wheel) return true;
    if (watched == bar_ && event->type() == QEvent::KeyPress &&
        stepsVertically(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Up and Down on a strip whose tabs stand in a column go to the enabled tab above or below, as Left and
// Right do; at the first or last tab they go nowhere.
bool TabStrip::stepsVertically(const QKeyEvent* key) {
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    const QTabBar::Shape shape = bar_->shape();
    const bool column = shape == QTabBar::RoundedEast || shape == QTabBar::RoundedWest ||
                        shape == QTabBar::TriangularEast || shape == QTabBar::TriangularWest;
    if (!column) return false;
    const int step = key->key() == Qt::Key_Up ? -1 : 1;
    for (int tab = bar_->currentIndex() + step; tab >= 0 && tab < bar_->count(); tab += step) {
        if (bar_->isTabEnabled(tab)) {
            bar_->setCurrentIndex(tab);
            break;
        }
    }
    return true;
}
