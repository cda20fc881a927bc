#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "support/bad_catalogues.h"
#include "support/fixture.h"
#include "window_factories.h"

#include <QCryptographicHash>
#include <QProcess>

namespace {

// The main window on a catalogue, as the program starts it.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(platform, windowFactories());
        mdi = std::make_unique<FormMdi>(*ctx);
        mdi->resize(792, 573);
    }
    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<FormMdi> mdi;
};

TEST_F(MainWindowTest, StartsWithTheStartUpWindowAlone) {
    ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
    EXPECT_EQ(mdi->windowTitle(), "  Brenquil   - Tavorindela -");
    EXPECT_EQ(ctx->VentanaMostrandose, 0);
    EXPECT_TRUE(ctx->registry().window(0).isLoaded());
    EXPECT_FALSE(ctx->formSolapas().isLoaded());
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
    EXPECT_TRUE(platform.messages.empty());
    // Resizing places the window again, still without the strip.
    mdi->show();
    mdi->resize(900, 600);
    EXPECT_FALSE(ctx->formSolapas().isLoaded());
    EXPECT_DOUBLE_EQ(ctx->registry().window(0).Left, (900 * 15 - 11610) / 2.0);
}

TEST_F(MainWindowTest, ClosingAsksToCompactAndNoLeavesTheFileAlone) {
    ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
    ctx->db.exec("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    ctx->db.exec("DELETE FROM Compositor");
    const QByteArray before = QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256);
    platform.answers = {MsgAnswer::No};
    mdi->close();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "COMPACT the Database?\r\rRecommended.");
    EXPECT_EQ(platform.messages[0].style, 36);
    EXPECT_EQ(QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256), before);
    EXPECT_FALSE(ctx->db.isOpen());
    EXPECT_FALSE(ctx->registry().window(0).isLoaded());
}

TEST_F(MainWindowTest, YesCompactsAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
    ctx->formSolapas().OcultarFormulario();
    ctx->formSolapas().MostrarFormulario(15);
    ctx->db.exec("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    platform.answers = {MsgAnswer::Yes};
    mdi->close();
    EXPECT_FALSE(QFile::exists(QDir(catalogue.folder()).filePath("VQTemp.mdb")));
    EXPECT_FALSE(ctx->formSolapas().isLoaded());
    AppContext again(platform, windowFactories());
    ASSERT_TRUE(again.openCatalogue(catalogue.folder()).isEmpty());
    EXPECT_EQ(again.formBasesDatos.state("Compositor").Cont, 1);
}

TEST_F(MainWindowTest, ABadCatalogueIsReportedAndTheProgramEnds) {
    QFile f(catalogue.path());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.close();
    EXPECT_FALSE(mdi->MDIForm_Load(catalogue.folder()));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].style, 16);
    EXPECT_TRUE(platform.messages[0].text.contains("empty (0 bytes)"));
    EXPECT_EQ(QFileInfo(catalogue.path()).size(), 0);
}

// A journal of a change not finished lay beside the catalogue: it is rolled back, and before anything else
// the user learns that, and where the catalogue as it was is kept.
TEST_F(MainWindowTest, ARecoveryAtStartIsToldFirst) {
    BadCatalogues::addComposers(catalogue.path(), 3, "Ours");
    BadCatalogues::killedDuring(catalogue.path(), "UPDATE Compositor SET Notas = hex(randomblob(30000))");
    ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.startsWith("A recovery was made: \"" + catalogue.path() + '"'))
        << platform.messages[0].text.toStdString();
    EXPECT_EQ(platform.messages[0].text, ctx->db.recoveryNotice());
    EXPECT_EQ(platform.messages[0].style, 48);
    EXPECT_EQ(ctx->formBasesDatos.state("Compositor").Cont, 3);
    EXPECT_TRUE(ctx->registry().window(0).isLoaded());
}

// A compaction cut short (the program killed) left its copy, up to the catalogue's size, and the copy's
// journal: the next start removes them, unless the catalogue itself is refused.
TEST_F(MainWindowTest, ACopyLeftByACompactionCutShortGoesAtTheNextStart) {
    const QString temp = QDir(catalogue.folder()).filePath("VQTemp.mdb");
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "opened");
        ASSERT_TRUE(QFile::copy(catalogue.path(), temp));
        BadCatalogues::writeFile(temp + "-journal", "journal of the copy");
        const QByteArray before = catalogue.bytes();
        if (refused) BadCatalogues::writeFile(catalogue.path() + "-wal", "a stray log");
        EXPECT_EQ(mdi->MDIForm_Load(catalogue.folder()), !refused);
        EXPECT_EQ(QFile::exists(temp), refused);
        EXPECT_EQ(QFile::exists(temp + "-journal"), refused);
        EXPECT_EQ(catalogue.bytes(), before);
        QFile::remove(temp);
        QFile::remove(temp + "-journal");
        QFile::remove(catalogue.path() + "-wal");
        platform.messages.clear();
    }
}

TEST(Program, AMissingCatalogueIsNamedAndTheProgramEnds) {
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath("tavorindela");
    ASSERT_TRUE(QFile::copy(TAVORINDELA_BINARY, program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVORINDELA_UNATTENDED", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString expected =
        "[Tavorindela (1.01 EN), style 16] Not Found: " + QDir(dir.path()).filePath("DataVQ.mdb");
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    EXPECT_FALSE(err.contains("COMPACT"));
    EXPECT_EQ(err.count("style"), 1);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb")));
}

} // namespace
