// The program as a user runs it, with the seams the process tests reach from its environment: the program
// dies, as if killed, or stands still until it is let go on or killed, when the recovery of its catalogue
// reaches the step of this number (Recovery::Step); the lock that keeps a second copy out fails with this
// errno value, as on a file system that cannot lock; and those of the tests that drive it on an X server
// (desktop_seams.h). Built for the tests only.
#include "data/database.h"
#include "desktop_seams.h"
#include "program.h"

#include <QtGlobal>
#include <csignal>

int main(int argc, char** argv) {
    return runProgram(argc, argv, [](Database& db) {
        bool stopGiven = false, pauseGiven = false, lockFaultGiven = false;
        const int stopAt = qEnvironmentVariableIntValue("TAVORINDELA_STOP_RECOVERY_AT", &stopGiven);
        const int pauseAt = qEnvironmentVariableIntValue("TAVORINDELA_PAUSE_RECOVERY_AT", &pauseGiven);
        const int lockFault = qEnvironmentVariableIntValue("TAVORINDELA_LOCK_FAULT", &lockFaultGiven);
        if (stopGiven || pauseGiven)
            db.recoverySeams.reached = [=](Recovery::Step step) {
                if (stopGiven && static_cast<int>(step) == stopAt) std::raise(SIGKILL);
                if (pauseGiven && static_cast<int>(step) == pauseAt) std::raise(SIGSTOP);
            };
        if (lockFaultGiven) db.lockFault = [lockFault] { return lockFault; };
        setDesktopSeams();
    });
}
