#include "desktop_seams.h"

#include "pictures/picture_file.h"
#include "platform/long_work.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

void touch(const QDir& folder, const QString& name) {
    QFile f(folder.filePath(name));
    f.open(QIODevice::WriteOnly);
}

// The focus moved by the work, to the control named, as the window's thread next turns its event loop.
void moveFocus(const QString& name) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [name] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == name && w->isVisible()) {
                    w->setFocus(Qt::OtherFocusReason);
                    return;
                }
        },
        Qt::QueuedConnection);
}

// A decode held till the test lets it go, or for the time the folder says; meanwhile it moves the focus where
// the test asks.
void slowPictures(const QString& path) {
    static std::atomic<int> decodes{0};
    PictureFile::setWatch([path](PictureFile::Step step, const QString&) {
        if (step != PictureFile::Step::Pixels ||
            QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        const QDir folder(path);
        const int n = ++decodes;
        touch(folder, QStringLiteral("decoding %1").arg(n));
        QFile each(folder.filePath(QStringLiteral("each")));
        const int ms = each.open(QIODevice::ReadOnly) ? each.readAll().trimmed().toInt() : 0;
        const QDeadlineTimer end(ms > 0 ? ms : 60'000);
        while (!end.hasExpired() && (ms > 0 || !folder.exists(QStringLiteral("done %1").arg(n)))) {
            QFile focus(folder.filePath(QStringLiteral("focus")));
            if (focus.open(QIODevice::ReadOnly)) {
                moveFocus(QString::fromUtf8(focus.readAll()));
                focus.remove();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        touch(folder, QStringLiteral("decoded %1").arg(n));
    });
}

QJsonObject rectOf(const QWidget* w, const QRect& r) {
    const QPoint at = w->mapToGlobal(r.topLeft());
    return {{"x", at.x()}, {"y", at.y()}, {"w", r.width()}, {"h", r.height()}};
}

// Where each character of a text box's first lines stands on the screen: the place of the text cursor
// before it.
QJsonArray characters(const QPlainTextEdit* notes) {
    QJsonArray out;
    QTextCursor c(notes->document());
    const int length = std::min(notes->document()->characterCount() - 1, 200);
    for (int i = 0; i <= length; ++i) {
        c.setPosition(i);
        const QRect r = notes->cursorRect(c);
        const QPoint at = notes->viewport()->mapToGlobal(r.center());
        out.append(QJsonArray{at.x(), at.y()});
    }
    return out;
}

QJsonObject control(const QWidget* w) {
    QJsonObject o = rectOf(w, w->rect());
    o["name"] = w->objectName();
    o["class"] = QString::fromLatin1(w->metaObject()->className());
    o["enabled"] = w->isEnabled();
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        o["text"] = line->text();
        o["selected"] = line->selectedText();
    } else if (const auto* notes = qobject_cast<const QPlainTextEdit*>(w)) {
        o["text"] = notes->toPlainText();
        o["selected"] = notes->textCursor().selectedText();
        o["characters"] = characters(notes);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        o["text"] = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        o["text"] = label->text();
    } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
        QJsonArray items;
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            QJsonObject it = rectOf(list->viewport(), list->visualItemRect(item));
            it["text"] = item->text();
            it["selected"] = item->isSelected();
            items.append(it);
        }
        o["items"] = items;
    } else if (const auto* bar = qobject_cast<const QScrollBar*>(w)) {
        o["value"] = bar->value();
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        QJsonArray list;
        for (int i = 0; i < tabs->count(); ++i) {
            QJsonObject t = rectOf(tabs, tabs->tabRect(i));
            t["text"] = tabs->tabText(i).trimmed();
            list.append(t);
        }
        o["tabs"] = list;
        o["current"] = tabs->currentIndex();
    }
    return o;
}

QJsonObject state() {
    QJsonObject s;
    QJsonArray windows, controls;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QJsonObject w = rectOf(top, top->rect());
        w["title"] = top->windowTitle();
        w["id"] = QString::number(top->winId());
        w["modal"] = top->isModal();
        windows.append(w);
    }
    // The program's windows shown: the roots named as their forms are, which the main window holds.
    QJsonArray shown;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible() || w->objectName().isEmpty()) continue;
        controls.append(control(w));
        if (w->objectName().startsWith(QLatin1String("Form"))) shown.append(w->objectName());
    }
    // A tab bar has no name of its own: its strip's is told.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QTabBar* tabs : top->findChildren<QTabBar*>())
            if (tabs->isVisible() && tabs->objectName().isEmpty() && tabs->parentWidget()) {
                QJsonObject o = control(tabs);
                o["name"] = tabs->parentWidget()->objectName();
                controls.append(o);
            }
    s["windows"] = windows;
    s["forms"] = shown;
    s["controls"] = controls;
    QWidget* focus = QApplication::focusWidget();
    s["focus"] = focus ? focus->objectName() : QString();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        QJsonObject m = rectOf(modal, modal->rect());
        m["title"] = modal->windowTitle();
        QStringList texts;
        for (QLabel* l : modal->findChildren<QLabel*>())
            if (!l->text().isEmpty()) texts << l->text();
        m["text"] = texts.join('\n');
        // The keys go to it only once the window system has made it the active window.
        m["active"] = modal->isActiveWindow();
        s["modal"] = m;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) s["popup"] = rectOf(popup, popup->rect());
    const QCursor* pointer = QGuiApplication::overrideCursor();
    s["busy"] = pointer && pointer->shape() == Qt::WaitCursor;
    s["kept"] = LongWork::inputKept();
    s["presses"] = LongWork::pressesKept();
    return s;
}

// The state told every turn of the timer, with the count of its turns: a program kept from turning its event
// loop (busy in a handler, or held back by a busy machine) counts none.
void tell(const QString& path) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto turns = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, [path, turns] {
        QJsonObject s = state();
        s["turns"] = ++*turns;
        const QByteArray now = QJsonDocument(s).toJson(QJsonDocument::Compact);
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(now) == now.size()) f.commit();
    });
    timer->start(40);
}

} // namespace

void setDesktopSeams() {
    const QString slow = qEnvironmentVariable("TAVORINDELA_SLOW_PICTURES");
    if (!slow.isEmpty()) slowPictures(slow);
    const QString told = qEnvironmentVariable("TAVORINDELA_TELL");
    if (!told.isEmpty()) tell(told);
}
