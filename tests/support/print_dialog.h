#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// The user at Qt's print dialog, the next time one shows: what it offers is kept, whileOpen runs (what
// happens elsewhere while the user looks), the printer is chosen in its list by the keys and, for "Print to
// File (PDF)", the file's name typed; then Print is clicked.
class PrintDialogUser {
  public:
    static inline const QString ToFile = QStringLiteral("Print to File (PDF)");

    explicit PrintDialogUser(QString printer, QString file = QString(), std::function<void()> whileOpen = {})
        : printer_(std::move(printer)), file_(std::move(file)), whileOpen_(std::move(whileOpen)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }

    // The printers the dialog offered, in its order; empty while none showed.
    const QStringList& offered() const { return offered_; }

  private:
    void look() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer_.stop();
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!printers || !buttons) return dialog->reject();
        for (int i = 0; i < printers->count(); ++i)
            offered_ << printers->itemText(i);
        if (whileOpen_) whileOpen_();
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_Home);
        while (printers->currentText() != printer_ && printers->currentIndex() + 1 < printers->count())
            QTest::keyClick(printers, Qt::Key_Down);
        if (!file_.isEmpty()) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!name) return dialog->reject();
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, file_);
        }
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    QString printer_, file_;
    std::function<void()> whileOpen_;
    QStringList offered_;
    QTimer timer_;
};
