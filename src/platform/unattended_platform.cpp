/*
 * Turns each message into flushed text on standard error, carriage returns made line feeds, and
 * never waits.
 */
#include "unattended_platform.h"

#include <cstdio>

int UnattendedPlatform::MsgBox(const QString& prompt, int style) {
    QString shown = prompt;
    shown.replace('\r', '\n');
    std::fprintf(stderr, "[%s, style %d] %s\n", qPrintable(ApplicationTitle), style, qPrintable(shown));
    std::fflush(stderr);
    return defaultAnswer(style);
}
