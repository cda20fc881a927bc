#pragma once

// The start of a picture reader: a program of its own beside this one, connected to it alone.

#include "descriptor.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <sys/types.h>
#include <vector>

namespace PictureReaders {

// The folder the program is in: its reader is beside it.
QString programFolder();

// Starts a reader of program, given arguments after its own, connected to this process through channel; its
// process id, or -1 with errno set when it cannot be started.
pid_t startReader(const QString& program, const QStringList& arguments, std::vector<char>& stack,
                  Descriptor& channel);

// Whether the process ended and was waited for (or was waited for before): it is no zombie.
bool reaped(pid_t pid);

// The process's descriptor (pidfd), which tells when it ended: taken while it cannot have been waited for.
// -1 where the system gives none.
Descriptor processDescriptor(pid_t pid);

// Waits up to most for the process whose descriptor that is to end: whether it told so (or the wait failed
// otherwise than interrupted). Without a descriptor (-1), sleeps as long and tells nothing.
bool endedWithin(int process, std::chrono::milliseconds most);

} // namespace PictureReaders
