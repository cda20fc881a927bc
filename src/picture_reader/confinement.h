#pragma once

// What the picture reader may do once it reads the user's files: only what a decode needs. Whatever a file
// makes an image library do, the reader then opens no path, makes no socket, starts no process or thread,
// runs no program, signals or traces no process, changes no limits but its own and raises none of them past
// its hard ones, and makes no memory or file of its own; it uses the descriptors it holds (its channel, the
// file it is handed, the memory the picture goes back in) and its own memory, within its limits. Where the
// system gives it a namespace, it sees no file of the machine either: its root is its own and empty.

namespace Confinement {

// Makes the filter of system calls confine() loads (below), once for every reader: called by the starter of
// readers before it starts any, so that each reader loads it as it is, made. Whether it could be made (when not,
// no reader can confine itself).
bool prepareFilter();

// Takes every file of the machine out of the reader's sight: it enters a root of its own with nothing in it
// (a mount namespace of its own, within a user namespace of its own where it is not root), so that every call
// that takes a path (a stat, which no filter of system calls can judge by its path) finds nothing. Called
// once every library and image format plugin it uses is loaded, while it has no thread but its first (a
// thread started before would keep the machine's root), and before it reads anything of a picture. Where the
// system gives it no namespace (unprivileged user namespaces turned off, a container that refuses them) or
// its root cannot be left, it goes on seeing the files as before: whether its root is its own and empty.
bool enterEmptyRoot();

// Gives up for good, on the calling thread, every capability (a reader started by root has them all), the
// right to new privileges and all file access by path (Landlock, where the kernel has it). Called once it has
// entered its root (which takes its rights there), while it has no thread but its first: every thread it
// starts after is given up as its first is, as it is made. False when it could not be done.
bool giveUpRights();

// Starts now every thread the reader's picture conversions use (Qt's pool, kept for the reader's whole
// life), so that none is started once it is confined. Called once its rights are given up (above), before the reader
// measures what it holds.
void startThreads();

// Confines the reader for good, every thread of it, its rights given up (above): no process, a few descriptors and no
// file written to (hard limits), and a filter of the system calls a decode makes that kills the reader on any
// other and refuses a new thread. False when it could not be done.
bool confine();

} // namespace Confinement
