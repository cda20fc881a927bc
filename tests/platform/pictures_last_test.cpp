// The reads a step puts off are done once it has returned: in the order asked, one for each picture box, none
// for a box dropped or gone; a step that ended in an exception leaves them as it found them; steps nest.
#include "platform/pictures_last.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Each case runs against one log that is compared as a whole list, so a read that is missing,
// extra or out of order fails it.
TEST(PicturesLastTest, TheReadsAStepPutsOffAreDoneOnceItHasReturned) {
    QStringList log;
    QObject a, b, c;
    // A read of box that logs its name.
    const auto read = [&](QObject& box, const QString& name) {
        // The read may run long after this call has returned, so it keeps its own copy of name;
        // log outlives every step and is held by reference.
        PicturesLast::read(&box, [&log, name] { log << name; });
    };
    // "step done" is logged as the last act of the work itself, so reads put off by the step must
    // come after it. Work that throws never logs it.
    const auto step = [&](const std::function<void()>& work) {
        PicturesLast::step([&] {
            work();
            log << "step done";
        });
    };
    const struct Case {
        const char* name;
        std::function<void()> run;
        QStringList log;
    } cases[] = {
        {"outside a step, at once", [&] { read(a, "a"); }, {"a"}},
        {"in the order asked, after the step",
         [&] {
             step([&] {
                 read(b, "b");
                 read(a, "a");
             });
         },
         {"step done", "b", "a"}},
        {"a later read of a box in place of the one put off",
         [&] {
             // The later read takes a new place at the end and does not inherit the old one: a1
             // stood before b, yet a2 comes after it.
             step([&] {
                 read(a, "a1");
                 read(b, "b");
                 read(a, "a2");
             });
         },
         {"step done", "b", "a2"}},
        {"a nested step's after the outermost",
         [&] {
             step([&] {
                 step([&] { read(a, "a"); });
                 read(b, "b");
             });
         },
         {"step done", "step done", "a", "b"}},
        {"none for a box dropped",
         [&] {
             step([&] {
                 read(a, "a");
                 read(b, "b");
                 PicturesLast::drop(&a);
             });
         },
         {"step done", "b"}},
        {"none for a box gone",
         [&] {
             // The box is destroyed while its read is still waiting, so the read must be forgotten
             // without the box being touched.
             auto gone = std::make_unique<QObject>();
             step([&] {
                 read(*gone, "gone");
                 read(a, "a");
                 gone.reset();
             });
         },
         {"step done", "a"}},
        {"none after a step that ended in an exception",
         [&] {
             try {
                 // The inner step returns normally and hands its read of a to the outer one, which
                 // then fails. The later step shows that nothing was left waiting: only b is read.
                 step([&] {
                     step([&] { read(a, "a"); });
                     throw std::runtime_error("failed");
                 });
             } catch (const std::runtime_error&) {
                 log << "caught";
             }
             step([&] { read(b, "b"); });
         },
         {"step done", "caught", "step done", "b"}},
        {"a nested step's that ended in an exception dropped, those of the outer step as it found them",
         [&] {
             // The failed inner step had replaced a1, dropped b and taken over c1 from a step
             // within it. All three are undone: a1 and b return in their old order, and c2 is
             // simply a new read.
             step([&] {
                 read(a, "a1");
                 read(b, "b");
                 try {
                     step([&] {
                         read(a, "a2");
                         PicturesLast::drop(&b);
                         step([&] { read(c, "c1"); });
                         throw std::runtime_error("failed");
                     });
                 } catch (const std::runtime_error&) {
                     log << "caught";
                 }
                 read(c, "c2");
             });
         },
         {"step done", "caught", "step done", "a1", "b", "c2"}},
        {"a step begun during a read, after the read, before the outer step returns",
         [&] {
             // The step begun inside a's read finishes its work at once, but its read of c queues
             // behind b, which was already waiting. All are done before the outer step returns,
             // hence "returned" last.
             step([&] {
                 PicturesLast::read(&a, [&] {
                     log << "a begins";
                     step([&] { read(c, "c"); });
                     log << "a ends";
                 });
                 read(b, "b");
             });
             log << "returned";
         },
         {"step done", "a begins", "step done", "a ends", "b", "c", "returned"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        k.run();
        EXPECT_EQ(log, k.log);
    }
}

} // namespace
