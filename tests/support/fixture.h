#pragma once

#include "core/app_context.h"
#include "platform/scripted_platform.h"
#include "support/catalogue.h"
#include "support/error_texts.h"
#include "support/small_disk.h"
#include "support/sql_reads.h"
#include "window_factories.h"

#include <QFile>
#include <QImage>
#include <memory>
#include <ostream>
#include <unistd.h>
#include <vector>

// A Recording's link as tests write and show it: its key, "none" or "as stored".
inline QString linkShown(const RecordLink& link) {
    switch (link.state) {
    case RecordLink::State::None:
        return QStringLiteral("none");
    case RecordLink::State::AsStored:
        return QStringLiteral("as stored");
    case RecordLink::State::Linked:
        break;
    }
    return QString::number(link.key);
}
// How a failed expectation shows one.
inline void PrintTo(const RecordLink& link, std::ostream* out) {
    *out << linkShown(link).toStdString();
}

// A program context on a fresh catalogue, with the scripted platform seam.
class ContextTest : public ::testing::Test {
  protected:
    void SetUp() override { openContext(); }

    void openContext() {
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform, windowFactories());
        const QString error = ctx->openCatalogue(catalogue.folder());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Runs SQL directly on the catalogue (to seed rows or read them back).
    void sql(const QString& text) { ctx->db.exec(text); }
    QString scalar(const QString& text) { return firstValue(ctx->db, text); }
    QStringList column(const QString& text) { return firstColumn(ctx->db, text); }

    // Writes a picture file of w x h pixels in the catalogue's folder (its format from the name's suffix)
    // and returns its path. QImage::Format_RGBA64 gives a PNG of 16 bits a channel.
    QString pictureFile(const QString& name, int w, int h, QImage::Format format = QImage::Format_RGB32) {
        QImage image(w, h, format);
        image.fill(Qt::darkCyan);
        const QString path = QDir(catalogue.folder()).filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
    // The messages shown since the last call.
    std::vector<ScriptedPlatform::Message> takeMessages() {
        auto out = platform.messages;
        platform.messages.clear();
        return out;
    }
    // Exactly one message was shown since the last call, with this text and style.
    void expectOneMessage(const QString& text, int style) {
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u) << text.toStdString();
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].style, style);
    }
    // The catalogue moved onto a disk of the given size mounted over its folder, and the program started
    // again on it (its path stays the same); null where this machine does not let the test mount.
    std::unique_ptr<Mounted> onASmallDisk(qint64 bytes) {
        ctx.reset();
        const QByteArray file = catalogue.bytes();
        auto disk = Mounted::smallDisk(catalogue.folder(), bytes);
        if (disk) {
            QFile copy(catalogue.path());
            EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
            EXPECT_EQ(copy.write(file), file.size());
        }
        openContext();
        return disk;
    }
    // Another program changes the catalogue's modification time, as a copy made over it would.
    void touchCatalogue() {
        QFile file(catalogue.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                     QFileDevice::FileModificationTime));
    }
    // The whole message of a failed database call on this catalogue.
    QString errorText(int number, bool fileChanged = false, Stopped stopped = Stopped::Read) const {
        return databaseErrorText(number, catalogue.path(), fileChanged, stopped);
    }
    // Exactly one message was shown since the last call: database error number with its sentence, critical.
    void expectDatabaseError(int number, Stopped stopped = Stopped::Read) {
        expectOneMessage(errorText(number, false, stopped), 16);
    }
    // The same for a catalogue file changed under the program.
    void expectFileChangedMessage(int number) { expectOneMessage(errorText(number, true), 16); }
    // Another program cuts the catalogue short while this one has it open.
    void cutShort(qint64 bytes) {
        ASSERT_EQ(::truncate(QFile::encodeName(catalogue.path()).constData(), bytes), 0);
    }
    // The one message shown since the last call tells that a read found the file changed under the
    // program (cut short: malformed, or a short read).
    void expectFileChangedRead() {
        const auto shown = takeMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].style, 16);
        EXPECT_TRUE(shown[0].text == errorText(SQLITE_CORRUPT, true) ||
                    shown[0].text == errorText(SQLITE_IOERR_SHORT_READ, true))
            << shown[0].text.toStdString();
    }
    // Every message shown since the last call (one at least) tells that the file changed under the program.
    void expectFileChangedFailures() {
        const auto shown = takeMessages();
        ASSERT_FALSE(shown.empty());
        for (const auto& message : shown) {
            EXPECT_EQ(message.style, 16);
            EXPECT_TRUE(message.text == errorText(SQLITE_CORRUPT, true) ||
                        message.text == errorText(SQLITE_IOERR_SHORT_READ, true) ||
                        message.text == errorText(SQLITE_READONLY_DBMOVED, true))
                << message.text.toStdString();
        }
    }

    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
};
