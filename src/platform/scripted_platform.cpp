#include "scripted_platform.h"

#include <QPrinter>

int ScriptedPlatform::MsgBox(const QString& prompt, int style) {
    messages.push_back({prompt, style, ApplicationTitle});
    // A copy: what runs behind the message may show messages of its own.
    if (whenShown) whenShown(Message(messages.back()));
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
    if (!next) return false;
    fileName = *next;
    return true;
}

bool ScriptedPlatform::printSetup(QPrinter& printer) {
    if (printAnswers.empty()) return false;
    const bool a = printAnswers.front();
    printAnswers.pop_front();
    if (a && !printFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
    }
    return a;
}
