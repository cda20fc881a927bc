#pragma once

#include "platform.h"

// For running the program without anybody at the screen (scripts, tests of the whole program):
// every message is written to standard error and answered with its default button; dialogs are
// cancelled. Chosen by the environment variable TAVORINDELA_UNATTENDED=1.
class UnattendedPlatform : public Platform {
  public:
    int MsgBox(const QString& prompt, int style) override;
    bool chooseFile(QString&, const QString&, const QString&) override { return false; }
    bool printSetup(QPrinter&) override { return false; }
};
