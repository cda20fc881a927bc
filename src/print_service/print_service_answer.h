#pragma once

// What the print service answered a printout handed to it, each answer with the number the user is told it
// with (beside the printer's other numbers, PrintErrNo): the one list of them, which the hand-over gives and
// the sentences the user reads are chosen by. A job it accepted is its own from then on: held, queued behind
// a stopped printer or printed, as the printer's queue shows.
enum class PrintServiceAnswer {
    Accepted = 0,
    NotAccepting = 483,   // the printer's queue takes no jobs now
    UnknownPrinter = 484, // the service does not know the printer (any more)
    NotAllowed = 485,     // this user may not print there: no right, a password not given, a quota used up
    Unreachable = 486,    // the service does not answer
    Refused = 487,        // refused for a reason of the service's own
    DocumentUnreadable = 488, // the document could not be kept until it was sent, or read back to be sent
};

// The number an answer is told with; 0 for Accepted.
constexpr int numberOf(PrintServiceAnswer answer) {
    return static_cast<int>(answer);
}
