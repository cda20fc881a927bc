#include "app_window.h"

#include "app_context.h"
#include "platform/units.h"

#include <algorithm>

AppWindow::AppWindow(AppContext& c, int number, const QString& formName, double widthTw, double heightTw)
    : Width(widthTw), Height(heightTw), ctx(c), number_(number), formName_(formName) {}

AppWindow::~AppWindow() {
    if (root_) delete root_.data();
}

void AppWindow::load() {
    if (isLoaded()) return;
    QWidget* host = ctx.clientArea();
    auto* root = new QWidget(host);
    root->setObjectName(formName_);
    root->setAutoFillBackground(true);
    root->setFont(programFont(8.25));
    root->hide();
    root_ = root;
    applyGeometry();
    build(root);
    // A window without a control that Tab reaches (the Report, About) is a stop itself: the keyboard has a
    // place in it, which shows.
    const QList<QWidget*> controls = root->findChildren<QWidget*>();
    if (std::none_of(controls.begin(), controls.end(),
                     [](QWidget* w) { return w->focusPolicy() & Qt::TabFocus; }))
        root->setFocusPolicy(Qt::TabFocus);
    Form_Load();
}

void AppWindow::unload() {
    if (!isLoaded()) return;
    Form_Unload();
    QWidget* root = root_.data();
    root_.clear();
    root->hide();
    root->setParent(nullptr);
    // Handlers may still be running on these controls: delete later.
    root->deleteLater();
}

void AppWindow::setLeft(double left) {
    Left = left;
    applyGeometry();
}

void AppWindow::setTop(double top) {
    Top = top;
    applyGeometry();
}

void AppWindow::show() {
    if (!isLoaded()) load();
    root_->show();
    root_->raise();
}

void AppWindow::applyGeometry() {
    if (root_) root_->setGeometry(twipsRect(Left, Top, Width, Height));
}
