#pragma once

#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>
#include <functional>

class QKeyEvent;

// A tab strip with its tabs in one column along its right edge and a page per tab.
// Assigning Tab a value other than the chosen one raises Click at once (also from code and while
// disabled), and Click runs to its end before the assignment returns; assigning the chosen tab
// raises nothing. Enabled is the strip's own flag, whatever its container's. The keys move along the tabs:
// Left and Right, and Up and Down too, as the tabs stand in a column.
class TabStrip : public QWidget {
    Q_OBJECT
  public:
    TabStrip(QWidget* parent, const QStringList& captions, int designTab, double widthTw, double heightTw,
             double tabColumnTw);

    int Tab() const { return current_; }
    void setTab(int tab);
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void setStripEnabled(bool enabled) { setEnabled(enabled); }
    QWidget* page(int tab) const;
    int count() const { return bar_->count(); }
    QString caption(int tab) const { return bar_->tabText(tab); }
    QTabBar* bar() const { return bar_; }

    // The handler, given the previous tab.
    std::function<void(int previousTab)> Click;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool stepsVertically(const QKeyEvent* key);

    QTabBar* bar_;
    QStackedWidget* pages_;
    int current_;
};
