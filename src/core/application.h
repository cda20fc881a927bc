#pragma once

#include <QApplication>
#include <functional>

class Platform;

// The program's application object. An error that escapes an event handler (a database failure
// no window expected) is reported like the windows report theirs, "Has occurred Error: " and its
// number, and the program goes on instead of ending.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    void setPlatform(Platform* platform) { platform_ = platform; }
    // The message of a database error by its number (the program's message table); without one,
    // "Has occurred Error: " and the number.
    void setErrorText(std::function<QString(int)> text) { errorText_ = std::move(text); }
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Platform* platform_ = nullptr;
    std::function<QString(int)> errorText_;
};
