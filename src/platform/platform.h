#pragma once

#include "print_service/print_service.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;

// Every modal interaction of the program goes through this seam: the program uses the Qt
// implementation, tests install a scripted one that never blocks.
namespace MsgStyle {
constexpr int OkOnly = 0, OkCancel = 1, YesNo = 4;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
// The default button (the one Enter presses) is the first unless the style names another. A question whose
// Yes loses work makes No its default.
constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
} // namespace MsgStyle

namespace MsgAnswer {
constexpr int Ok = 1, Cancel = 2, Yes = 6, No = 7;
}

// The answers of a box's buttons, left to right.
inline std::vector<int> messageButtons(int style) {
    switch (style & 0x0F) {
    case MsgStyle::OkCancel:
        return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgStyle::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    default:
        return {MsgAnswer::Ok};
    }
}

// Which of the box's buttons (from 0) is its default: the one the style names, the first when the box has
// no such button.
inline size_t defaultButtonIndex(int style) {
    const size_t named = static_cast<size_t>((style & 0x300) >> 8);
    return named < messageButtons(style).size() ? named : 0;
}

// The answer Enter gives.
inline int defaultAnswer(int style) {
    return messageButtons(style)[defaultButtonIndex(style)];
}

inline const QString ApplicationTitle = QStringLiteral("Tavorindela (1.01 EN)");

class Platform {
  public:
    virtual ~Platform() = default;

    // A message box with the application title; "\r" breaks lines. Returns MsgAnswer.
    virtual int MsgBox(const QString& prompt, int style) = 0;

    // The picture file dialog. Returns true with fileName set when the user chose a file;
    // on Cancel returns false and leaves fileName as it was.
    virtual bool chooseFile(QString& fileName, const QString& title, const QString& filter) = 0;

    // The print setup dialog on a printer. Returns false when the user cancelled.
    virtual bool printSetup(QPrinter& printer) = 0;

    // Hands a printout made as a PDF to the print service and returns its answer; repaint() is called now and
    // then until the answer is in.
    virtual PrintServiceAnswer handOverPrintout(const PrintServiceJob& job,
                                                const std::function<void()>& repaint) {
        return handToPrintService(job, repaint, printServiceBound());
    }

    // How long the print service may show no sign of life before it is told as not answering.
    virtual std::chrono::milliseconds printServiceBound() const { return PrintServiceSilence; }

    // The widget that owns modal dialogs (may be null).
    QWidget* dialogParent = nullptr;
};

// Turns the old "desc|p1;p2|desc|p" filter text into Qt's "desc (p1 p2);;desc (p)".
QString qtFileFilter(const QString& oldFilter);
