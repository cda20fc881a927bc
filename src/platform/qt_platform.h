#pragma once

#include "platform.h"

class QtPlatform : public Platform {
public:
    int MsgBox(const QString& prompt, int style) override;
    bool chooseFile(QString& fileName, const QString& title, const QString& filter) override;
    bool printSetup(QPrinter& printer) override;
};
