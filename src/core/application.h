#pragma once

#include <QApplication>

class Platform;

// The program's application object. An error that escapes an event handler (a database failure
// no window expected) is reported like the windows report theirs, "Has occurred Error: " and its
// number, and the program goes on instead of ending.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    void setPlatform(Platform* platform) { platform_ = platform; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Platform* platform_ = nullptr;
};
