#pragma once

#include "platform.h"

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The seam for tests and the window-picture tool: records every message and answers from a script.
class ScriptedPlatform : public Platform {
  public:
    struct Message {
        QString text;
        int style;
        QString title;
    };
    std::vector<Message> messages;
    std::deque<int> answers;                  // MsgBox answers, in order
    std::deque<std::optional<QString>> files; // chooseFile results; nullopt is Cancel
    std::deque<bool> printAnswers;            // printSetup results
    QString printFile;                        // when set, an accepted print setup prints to this PDF file
    // Else when set, an accepted print setup chooses a printer of this name.
    QString printPrinter;
    // A printout handed to the print service, with its document as it was handed over, and when the hand-over
    // began and ended (QElapsedTimer's monotonic clock, in milliseconds; 0 while it has not ended).
    struct HandedPrintout {
        PrintServiceJob job;
        QByteArray document;
        qint64 began = 0, ended = 0;
    };
    std::vector<HandedPrintout> printouts;
    // The print service's answers, in order; Accepted when none is left.
    std::deque<PrintServiceAnswer> printServiceAnswers;
    // Hands the printouts to the system's print service instead of answering them.
    bool realPrintService = false;
    // How long the system's print service may be silent before it is told as not answering.
    std::chrono::milliseconds printServiceSilence = PrintServiceSilence;
    // The print setup dialog is Qt's own, as the program shows it, instead of the script's answers.
    bool realPrintDialog = false;
    std::vector<QString> fileDialogTitles;
    // Runs as each message is shown, before it is answered: the windows as the user sees them behind it.
    std::function<void(const Message&)> whenShown;

    int MsgBox(const QString& prompt, int style) override;
    bool chooseFile(QString& fileName, const QString& title, const QString& filter) override;
    bool printSetup(QPrinter& printer) override;
    PrintServiceAnswer handOverPrintout(const PrintServiceJob& job,
                                        const std::function<void()>& repaint) override;
    std::chrono::milliseconds printServiceBound() const override { return printServiceSilence; }

    // The last message's text, or "" when none was shown.
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }
    int lastStyle() const { return messages.empty() ? -1 : messages.back().style; }
};
