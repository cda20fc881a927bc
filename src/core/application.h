#pragma once

#include <QApplication>
#include <functional>

class Platform;

// The program's application object. Every event it delivers runs inside a failure report (failure_report.h):
// the windows' handlers catch the database errors their steps can raise and report them where they happen,
// told once for the action. An error that escapes a handler all the same is a fault of that handler. Qt's
// state between the handler and the application is then unknown, and leaving the event loop is the only
// recovery Qt supports: the error is told like the windows tell theirs, "Has occurred Error: " and its
// number, with a sentence saying the program closes (always, whatever the action told before), and the
// event loop ends with a failure status. What was stored stays stored: every write the windows make is its
// own transaction.
//
// Wherever the keyboard focus is in the program's windows, a frame shows it (showKeyboardFocus).
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    void setPlatform(Platform* platform) { platform_ = platform; }
    // The message of a database error by its number (the program's message table); without one,
    // "Has occurred Error: " and the number.
    void setErrorText(std::function<QString(int)> text) { errorText_ = std::move(text); }
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void endAfter(const QString& error);

    Platform* platform_ = nullptr;
    std::function<QString(int)> errorText_;
};
