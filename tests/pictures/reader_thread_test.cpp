// A reader's thread: a reader says it is ready before it starts its thread of Qt's pool, and takes nothing it
// is handed before that thread has set itself up. One whose thread could not be started, or did not set
// itself up, says so instead and ends: the program takes it as a reader that cannot be started.
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A reader that says it could not start its thread, whether it waited for a file or was handed one (then
// without taking it), cannot be started: the picture is not shown, not read by another reader, and that is
// told once, naming the reader and why. Here the fake reader so says the first time it is started (the
// program's own reader the times after, which would show the picture), and the program reads one picture with
// it, in a process of its own, told by itself to end within the hang watch.
TEST(ReaderThreadTest, AReaderThatCouldNotStartItsThreadCannotBeStartedToldOnce) {
    const QString ownReader = QCoreApplication::applicationDirPath() + QStringLiteral("/picture_reader");
    for (const char* way : {"no-thread", "no-thread-handed"}) {
        SCOPED_TRACE(way);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("cyan.png"));
        QImage cyan(300, 150, QImage::Format_RGB32);
        cyan.fill(Qt::darkCyan);
        ASSERT_TRUE(cyan.save(file));
        QProcess program;
        program.start(QStringLiteral(PICTURE_READING_PROGRAM),
                      {QStringLiteral("with"), QStringLiteral(FAKE_PICTURE_READER),
                       QString::fromLatin1(way) + QStringLiteral("-once=") + ownReader, folder.path(), file});
        const bool ended = program.waitForFinished(HangWatchMs);
        if (!ended) program.kill();
        ASSERT_TRUE(ended) << "the read did not end";
        const QByteArray said = program.readAllStandardError();
        EXPECT_EQ(program.readAllStandardOutput().trimmed(), "none") << said.toStdString();
        EXPECT_EQ(said.count("cannot be started"), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QByteArray(FAKE_PICTURE_READER) + " cannot be started (it could not start "
                                                                    "its thread): pictures are not shown."))
            << said.toStdString();
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("ended"))));
    }
}

} // namespace
