#pragma once

// One picture read by a reader: the messages sent to it and its answers, each checked whole.

#include "allowance.h"
#include "descriptor.h"
#include "processor_time.h"
#include "readers.h"
#include "waiting.h"

#include <initializer_list>
#include <memory>
#include <optional>

namespace PictureReaders {

// One picture read by a reader: what is sent to it, and its answers awaited while it works on them.
class Conversation {
  public:
    // The reader is granted share from now on.
    Conversation(std::unique_ptr<Reader> reader, Allowance::Share& share, const Waiting& waiting)
        : reader_(std::move(reader)), share_(share), waiting_(waiting), progress_(reader_->pid),
          still_(Readers::ofProgram().still()) {
        share_.grantedTo(reader_->pid);
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    // The reader, done with its picture whatever came of it, is let go: it reads no other (Readers::letGo()).
    ~Conversation();

    // The reader answered its picture: it is retired with its share (Readers::retire()).
    void retire();

    // Holds the reader to its base and bytes of the allowance (limitTo()), before it is handed the file.
    bool holdTo(std::int64_t bytes);

    bool send(const Message& m, int fd = -1);

    // The reader's next answer, one of the kinds expected; none when the reader ended (wantedMemory() then
    // tells how), was still for a while (it neither ran nor waited to run), took more than a picture may, the
    // read's readers took the time on the clock they have to answer it (Waiting::answers), the read was told
    // to stop, or it answered anything else (a descriptor with it too).
    std::optional<Message> hear(std::initializer_list<Kind> expected);

    // Whether the reader ended while it was waited on as a decode ends that found no room within its share
    // (endedForWantOfMemory()), so that its picture may read within a larger one.
    bool wantedMemory() const { return wantedMemory_; }
    // Whether it ended before it read what it was sent last.
    bool unread() const { return unread_; }

    // The reader answered what it should not: it is let go.
    std::nullopt_t failed();

    // Whether the reader, which said it was ready, said instead of taking the file that it could not start
    // its thread after all: it ended with what it was sent unread, or nothing it was sent reached it (what a
    // decoder says is no such word). Then readers cannot be started, told so (Readers::cannotStartTaken()).
    // Asked once the file was not taken.
    bool threadNotStarted();

  private:
    // Waits until the reader's connection has something to tell (an answer, or its end); false when it was
    // still for a while, took more than a picture may, the read's readers took the time on the clock they
    // have to answer it, or the read was told to stop.
    bool answered();

    // How the reader whose connection ended has ended, once the system tells it (it is not waited for: the
    // program does that once it lets it go): whether for want of memory. Waited for as an answer is, in case
    // it lives on without its connection: then it is a reader that failed.
    bool endedForWantOfMemory();

    std::unique_ptr<Reader> reader_;
    Allowance::Share& share_;
    const Waiting& waiting_;
    Progress progress_;
    milliseconds still_;
    bool sound_ = true, wantedMemory_ = false, unread_ = false;
    // Whether anything sent reached the reader; whether it said it could not start its thread.
    bool reached_ = false, notStarted_ = false;
};

} // namespace PictureReaders
