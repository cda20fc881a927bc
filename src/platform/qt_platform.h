#pragma once

#include "platform.h"

class QtPlatform : public Platform {
  public:
    QtPlatform();
    int MsgBox(const QString& prompt, int style) override;
    bool chooseFile(QString& fileName, const QString& title, const QString& filter) override;
    bool printSetup(QPrinter& printer) override;
};

// Qt's print setup dialog on the printer, owned by parent, without a selection or a page range to print;
// false when the user cancelled.
bool runPrintDialog(QPrinter& printer, QWidget* parent);

// The least width of a message box with this title: the title's text width in the desktop's title
// font and room for the title bar's icon and buttons.
int messageBoxMinimumWidth(const QString& title);
