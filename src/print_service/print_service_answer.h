#pragma once

// What the print service answered a printout handed to it: the one list of its answers, which the hand-over
// gives. The printed lists tell each refusal with a number of the printer's own (PrintErrNo), which the print
// service knows nothing of. A job it accepted is its own from then on: held, queued behind a stopped printer
// or printed, as the printer's queue shows.
enum class PrintServiceAnswer {
    Accepted,
    NotAccepting,       // the printer's queue takes no jobs now
    UnknownPrinter,     // the service does not know the printer (any more)
    NotAllowed,         // this user may not print there: no right, a password not given, a quota used up
    Unreachable,        // the service does not answer
    Refused,            // refused for a reason of the service's own
    DocumentUnreadable, // the document could not be kept until it was sent, or read back to be sent
    // The whole document was handed over, and no answer to it could be read (none came, or none as it
    // should): the service may have printed it, and is asked to cancel it; its queue tells whether it
    // printed.
    HandedOverUnanswered,
};
