#pragma once

// What the picture reader may do once it reads the user's files: only what a decode needs. Whatever a file
// makes an image library do, the reader then opens no path, makes no socket, starts no process or thread,
// runs no program, signals or traces no process, changes no limits but its own and raises none of them past
// its hard ones, and makes no memory or file of its own; it uses the descriptors it holds (its channel, the
// file it is handed, the memory the picture goes back in) and its own memory, within its limits. Where the
// system gives it a namespace, it sees no file of the machine either: its root is its own and empty.
//
// Most of it is done once, by the starter of readers (picture_reader.cpp) before it starts any: it enters the
// empty root, gives up its rights and loads a filter of its own, and each reader, a copy of it, starts so
// confined. A reader then limits its descriptors, starts its thread and adds its own filter.

namespace Confinement {

// Makes the filter of system calls confine() loads (below), once for every reader: called by the starter of
// readers before it starts any, so that each reader loads it as it is, made. Whether it could be made (when
// not, no reader can confine itself).
bool prepareFilter();

// How many threads the process has, as the system tells it (/proc/self/stat). A process about to confine
// itself must have one: a thread started before (by a library as it loaded) would keep the machine's root
// and the rights the process gives up, and the system refuses a process of more threads a user namespace as
// it refuses one it gives none. Unknown: errno is the system's error, or 0 when what it read told no count.
enum class Threads { One, More, Unknown };
Threads threads();

// What came of the move into an empty root.
enum class Root {
    Empty, // its root is its own and empty
    // the system gives it no namespace (or none it may set up): it sees the machine's files as before
    NotGiven,
    Failed, // a step after the system gave it one failed: it must read nothing
};

// Takes every file of the machine out of the process's sight: it enters a root of its own with nothing in it
// (a mount namespace of its own, within a user namespace of its own where it is not root), so that every call
// that takes a path (a stat, which no filter of system calls can judge by its path) finds nothing. Called
// once every library and image format plugin it uses is loaded, and before it reads anything of a picture,
// while the process has no thread but its first (threads()).
Root enterEmptyRoot();

// Gives up for good, on the calling thread, every capability (a process started by root has them all), the
// right to new privileges and all file access by path (Landlock, where the kernel has it). Called once it has
// entered its root (which takes its rights there), while it has no thread but its first: every thread and
// every copy it starts after is given up as it is, as it is made. False when it could not be done.
bool giveUpRights();

// Loads the starter's filter of system calls, its rights given up (above): it may do what its readers do as
// they decode, and what it does itself (take a Start, fork a reader, answer Started) and what a reader does
// as it starts (its own eventfds, its thread, its limits, its own filter); nothing else (no path opened, no
// socket made, no program run, no other process signalled or traced, no namespace). False when it could not
// be loaded.
bool confineStarter();

// The threads of Qt's pool a reader starts, whatever the machine: its descriptors and memory do not depend on
// how many processors the machine has (each thread holds an eventfd of its own).
constexpr int PoolThreads = 1;

// Limits for good the descriptors the reader may hold to a few, with room for those it makes and is handed
// from then on (its threads' eventfds, the file, the memory a picture goes back in): one the system had no
// room for would be dropped from the message it came with. False when it holds too many already, or the limit
// could not be set.
bool limitDescriptors();

// Makes Qt's pool of the threads the reader's picture conversions use, PoolThreads of them kept for its whole
// life, with no thread in it yet: done once by the starter of readers, before it is confined, rather than by
// each reader, a copy of it, which only starts its threads (startThreads()).
void preparePool();

// Starts now every thread of the pool (preparePool()), so that none is made once the reader is confined (its
// filter refuses a new thread): each sets itself up as it first runs (its eventfd, its name), beside the
// reader, which waits for that only before it decodes anything or takes anything it is handed
// (threadsSetUp()). Called once the reader's limits and descriptors are fixed, so that a thread that maps its
// stack and sets itself up is no part of what the reader measures of itself.
void startThreads();

// Waits until every thread startThreads() started has set itself up (its eventfd, its name): called before
// the reader decodes anything or takes a descriptor it is handed, so that nothing a decode holds can leave a
// thread without what it makes (what it would make instead is a call the reader's filter ends it for). False
// when one could not be started (at once, where Qt told so as it started it) or has not set itself up within
// the reader's own while (confinement.cpp): the reader then reads nothing.
bool threadsSetUp();

// Confines the reader for good, every thread of it: no process and no file written to (hard limits), and a
// filter of the system calls a decode makes, added to the starter's, that kills the reader on any other and
// refuses a new thread. False when it could not be done.
bool confine();

} // namespace Confinement
