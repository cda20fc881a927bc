/*
 * Plays the user's part from queues: each call takes the front entry of its own queue and falls
 * back to a fixed result once that is empty, the default button, a cancel or Accepted. With
 * realPrintDialog or realPrintService set, the call goes to the real dialog or service and leaves
 * its queue untouched.
 */
#include "scripted_platform.h"

#include "qt_platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>

int ScriptedPlatform::MsgBox(const QString& prompt, int style) {
    // Recorded before whenShown runs, so lastText() and lastStyle() already tell of this message
    // there.
    messages.push_back({prompt, style, ApplicationTitle});
    // A copy: what runs behind the message may show messages of its own.
    if (whenShown) whenShown(Message(messages.back()));
    // Looked at only after whenShown, which may therefore still queue the answer to this very
    // message.
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Unscripted: the default button, as Enter would answer.
    return defaultAnswer(style);
}

bool ScriptedPlatform::chooseFile(QString& fileName, const QString& title, const QString& filter) {
    fileDialogTitles.push_back(title);
    if (files.empty()) return false;
    std::optional<QString> next = files.front();
    files.pop_front();
    // A scripted Cancel is used up like a name, and fileName keeps its value.
    if (!next) return false;
    fileName = *next;
    return true;
}

bool ScriptedPlatform::printSetup(QPrinter& printer) {
    if (realPrintDialog) return runPrintDialog(printer, dialogParent);
    if (printAnswers.empty()) return false;
    const bool a = printAnswers.front();
    printAnswers.pop_front();
    if (a && !printFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
    } else if (a && !printPrinter.isEmpty()) {
        // The printer is named as the dialog names the one chosen; no printer of this machine is used.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, printPrinter);
    }
    return a;
}

PrintServiceAnswer ScriptedPlatform::handOverPrintout(const PrintServiceJob& job,
                                                      const std::function<void()>& repaint) {
    QElapsedTimer clock;
    clock.start();
    QFile document(job.file);
    printouts.push_back({job, document.open(QIODevice::ReadOnly) ? document.readAll() : QByteArray(),
                         clock.msecsSinceReference()});
    // An index, not a reference: repaint may hand over another printout, and the growing vector
    // would move its entries.
    const std::size_t index = printouts.size() - 1;
    PrintServiceAnswer a = PrintServiceAnswer::Accepted;
    if (realPrintService) {
        a = handToPrintService(job, repaint, printServiceBound());
    } else {
        if (repaint) repaint();
        if (!printServiceAnswers.empty()) {
            a = printServiceAnswers.front();
            printServiceAnswers.pop_front();
        }
    }
    // Start plus elapsed time puts the end on the clock of began: 5000 and 40 ms give 5040.
    printouts[index].ended = clock.msecsSinceReference() + clock.elapsed();
    return a;
}
