// While the picture of the input an Add window keeps decodes as the window opens (each decode held until the
// test has looked), the window shows the rest of that input and its counters as they stand once it is open.
#include "add_fixture.h"

#include "platform/pictures_last.h"
#include "support/kept_input.h"
#include "support/picture_reads.h"
#include "support/seen_during_decodes.h"
#include "support/window_view.h"

#include <functional>

namespace {

class AddStateDuringDecodeTest : public AddTest {};

TEST_F(AddStateDuringDecodeTest, WhileThePictureKeptDecodesTheWindowShowsTheRestOfWhatItKeeps) {
    const struct Case {
        int window;
        const char* table;
        std::vector<std::pair<const char*, const char*>> kept; // memo, text
        const char* pictureMemo;
    } cases[] = {
        {1, "Compositor", {{"MemoCompNombre", "Johann"}, {"MemoCompApellidos", "Bach"}}, "MemoCompImagen"},
        {2, "Obra", {{"MemoObraObra", "Messiah"}, {"MemoObraAutor", "Handel"}}, "MemoObraImagen"},
        {29, "Instrumento", {{"MemoInsInstrumento", "Lute"}}, "MemoInsImagen"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        KindState& s = state(k.table);
        for (const auto& [memo, text] : k.kept)
            s.Memo(memo) = text;
        s.Memo(k.pictureMemo) = pictureFile(QStringLiteral("%1.png").arg(k.table), 400, 300);
        SeenDuringDecodes<QStringList> during(
            [&] { return windowView(ctx->registry().window(k.window).root(), false); });
        open(k.window);
        doKeptInput();
        EXPECT_FALSE(during.waitedOut());
        EXPECT_EQ(during.seen.size(), 1u);
        const QStringList expected = windowView(current().root(), false);
        for (const QStringList& seen : during.seen)
            EXPECT_EQ(viewDifferences(expected, seen), QStringList());
    }
}

// A picture removed, chosen or emptied in the step that put off the read of a stored one stands: the stored
// one is not read after it.
TEST_F(AddStateDuringDecodeTest, APictureRemovedOrChosenAfterAStoredOneWasPutOffStands) {
    PictureArea& area = *open(1).picture();
    const QString stored = pictureFile("stored.png", 400, 300), chosen = pictureFile("chosen.png", 300, 400);
    const struct Case {
        const char* name;
        std::function<void()> then;
        QString fileName;
    } cases[] = {
        {"removed", [&] { area.remove(); }, ""},
        {"chosen",
         [&] {
             platform.files.push_back(chosen);
             area.choose();
         },
         chosen},
        {"emptied", [&] { area.showStored(QString()); }, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PictureReads reads;
        PicturesLast::step([&] {
            area.showStored(stored);
            k.then();
        });
        EXPECT_FALSE(reads.read(stored));
        EXPECT_EQ(area.FileName, k.fileName);
        EXPECT_EQ(area.hasPicture(), !k.fileName.isEmpty());
    }
}

} // namespace
