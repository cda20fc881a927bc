#include "qt_platform.h"

#include "focus.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>

namespace {

// A Yes/No box that, like the program's original boxes, ignores Escape and the close button.
class MessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;
    bool yesNo = false;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (yesNo && e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (yesNo && !clickedButton()) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

// Room the window manager takes from a title bar for the icon and the buttons.
constexpr int TitleBarExtras = 120;

// Makes the box at least as wide as its whole title needs in the desktop's title font (bold too, as
// many window managers draw it), so that the title is never cut. The box sizes itself from its
// layout, so the width goes in as a spacer under the other rows.
void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int needed = messageBoxMinimumWidth(box.windowTitle());
    const QMargins outer = box.contentsMargins();
    const QMargins inner = grid->contentsMargins();
    const int spacer = needed - outer.left() - outer.right() - inner.left() - inner.right();
    grid->addItem(new QSpacerItem(std::max(0, spacer), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int messageBoxMinimumWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    const int plain = QFontMetrics(font).horizontalAdvance(title);
    font.setBold(true);
    const int bold = QFontMetrics(font).horizontalAdvance(title);
    return std::max(plain, bold) + TitleBarExtras;
}

QtPlatform::QtPlatform() {
    followMousePresses();
}

int QtPlatform::MsgBox(const QString& prompt, int style) {
    const ModalFocus keep;
    MessageBox box(dialogParent);
    box.setWindowTitle(ApplicationTitle);
    QString shown = prompt;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    box.setText(shown);
    switch (style & 0xF0) {
    case MsgStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgStyle::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgStyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgStyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
    }
    const std::vector<int> answers = messageButtons(style);
    std::vector<QPushButton*> buttons;
    for (int answer : answers) {
        switch (answer) {
        case MsgAnswer::Yes:
            buttons.push_back(box.addButton(QMessageBox::Yes));
            break;
        case MsgAnswer::No:
            buttons.push_back(box.addButton(QMessageBox::No));
            break;
        case MsgAnswer::Cancel:
            buttons.push_back(box.addButton(QMessageBox::Cancel));
            break;
        default:
            buttons.push_back(box.addButton(QMessageBox::Ok));
        }
    }
    if ((style & 0x0F) == MsgStyle::YesNo) {
        box.yesNo = true;
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    }
    box.setDefaultButton(buttons[defaultButtonIndex(style)]);
    fitTitle(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (clicked == buttons[i]) return answers[i];
    // Closed without a button: only a box with Cancel can be (Escape or the close button).
    return (style & 0x0F) == MsgStyle::OkCancel ? MsgAnswer::Cancel : answers.front();
}

bool QtPlatform::chooseFile(QString& fileName, const QString& title, const QString& filter) {
    const QString start = fileName.isEmpty() ? QString() : fileName;
    const ModalFocus keep;
    const QString chosen = QFileDialog::getOpenFileName(dialogParent, title, start, qtFileFilter(filter));
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
}

bool QtPlatform::printSetup(QPrinter& printer) {
    return runPrintDialog(printer, dialogParent);
}

bool runPrintDialog(QPrinter& printer, QWidget* parent) {
    const ModalFocus keep;
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

QString qtFileFilter(const QString& oldFilter) {
    const QStringList parts = oldFilter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        // Qt reads the patterns from the parentheses of the description: drop the old ones.
        const int paren = desc.indexOf('(');
        if (paren >= 0) desc = desc.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            if (p == "*.*") {
                patterns << "*";
                continue;
            }
            patterns << p;
            // File names on this system are case-sensitive; offer the upper-case spelling too.
            if (p.startsWith("*.") && p.toUpper() != p) patterns << p.toUpper();
        }
        filters << QStringLiteral("%1 (%2)").arg(desc, patterns.join(' '));
    }
    return filters.join(";;");
}
