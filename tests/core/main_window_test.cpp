#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/qt_platform.h"
#include "support/bad_catalogues.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "window_factories.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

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

// Closing while the user's work is not saved: a record being modified or removed (the tabs are locked), or
// input typed into an Add window, of the kind shown or of another.
class ClosingWithUnsavedWorkTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        {
            AppContext seed(platform, windowFactories());
            ASSERT_TRUE(seed.openCatalogue(catalogue.folder()).isEmpty());
            seed.db.exec("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann Sebastian', 'Bach')");
        }
        ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
        ctx->clientArea()->show();
    }
    // Window n as the strip shows it.
    AppWindow& open(int n) {
        FormSolapas& s = ctx->formSolapas();
        s.OcultarFormulario();
        s.MostrarFormulario(n);
        ctx->registry().window(n).CargaReg();
        return ctx->registry().window(n);
    }
    template <class T = QWidget> T* c(int n, const char* name) {
        T* w = ctx->registry().window(n).control<T>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QStringList texts() {
        QStringList out;
        for (const auto& m : platform.messages)
            out << m.text;
        platform.messages.clear();
        return out;
    }
    QString surnames() {
        return firstColumn(ctx->db, "SELECT Apellidos FROM Compositor ORDER BY rowid").join(',');
    }
    static inline const QString Leave = "ATTENTION:\r\rThe changes being made have NOT been SAVED.\r\rWould "
                                        "you like to exit without saving them?";
    static inline const QString Compact = "COMPACT the Database?\r\rRecommended.";
};

TEST_F(ClosingWithUnsavedWorkTest, AModifyIsLostOnlyWhenTheUserSaysSo) {
    open(15);
    QTest::mouseClick(c(15, "BtnModificar"), Qt::LeftButton);
    QTest::keyClick(c(15, "TxtApellidos"), Qt::Key_End);
    QTest::keyClicks(c(15, "TxtApellidos"), " the elder");
    platform.answers = {MsgAnswer::No};
    EXPECT_FALSE(mdi->close());
    ASSERT_EQ(platform.messages.size(), 1u);
    // A question, Yes and No, No the default: Enter keeps the edit.
    EXPECT_EQ(platform.messages[0].style, 36 + 256);
    EXPECT_EQ(platform.messages[0].title, "Tavorindela (1.01 EN)");
    EXPECT_EQ(texts(), QStringList{Leave});
    // Still open, the edit in place.
    EXPECT_TRUE(ctx->db.isOpen());
    EXPECT_EQ(ctx->VentanaMostrandose, 15);
    EXPECT_EQ(c<QLineEdit>(15, "TxtApellidos")->text(), "Bach the elder");
    EXPECT_TRUE(c(15, "BtnGuardar")->isEnabled());
    EXPECT_FALSE(ctx->formSolapas().TabNivel1->Enabled());

    QTest::mouseClick(c(15, "BtnGuardar"), Qt::LeftButton);
    EXPECT_EQ(surnames(), "Bach the elder");
    texts();
    // Saved, nothing is lost: only the compaction question.
    platform.answers = {MsgAnswer::No};
    EXPECT_TRUE(mdi->close());
    EXPECT_EQ(texts(), QStringList{Compact});
    EXPECT_FALSE(ctx->db.isOpen());
}

// The same through the program's real message boxes, answered by keys as the user would: Enter at the
// question that would lose the edit keeps it; Yes closes, and Enter at the compaction question compacts.
TEST_F(ClosingWithUnsavedWorkTest, EnterAtTheRealBoxKeepsTheEdit) {
    QtPlatform real;
    AppContext realCtx(real, windowFactories());
    FormMdi window(realCtx);
    window.resize(792, 573);
    mdi.reset();
    ctx.reset();
    ASSERT_TRUE(window.MDIForm_Load(catalogue.folder()));
    window.show();
    FormSolapas& s = realCtx.formSolapas();
    s.OcultarFormulario();
    s.MostrarFormulario(15);
    realCtx.registry().window(15).CargaReg();
    AppWindow& shown = realCtx.registry().window(15);
    QTest::mouseClick(shown.control<QWidget>("BtnModificar"), Qt::LeftButton);
    QTest::keyClick(shown.control<QWidget>("TxtApellidos"), Qt::Key_End);
    QTest::keyClicks(shown.control<QWidget>("TxtApellidos"), " the elder");

    // Each box that shows gets the next answer: Enter sent to the widget that has the focus, as the user's
    // key would be, or a click on Yes.
    const auto enter = [](QMessageBox* box) {
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    };
    const auto yes = [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); };
    QStringList asked;
    std::deque<std::function<void(QMessageBox*)>> answers;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        asked << box->text();
        // A box nobody expected is answered No, so that the test goes on to say so.
        const auto next =
            answers.empty() ? [](QMessageBox* b) { b->button(QMessageBox::No)->click(); } : answers.front();
        if (!answers.empty()) answers.pop_front();
        next(box);
    });
    answer.start();
    const QString leave = QString(Leave).replace('\r', '\n');
    const QString compact = QString(Compact).replace('\r', '\n');

    answers = {enter};
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, QStringList{leave});
    EXPECT_TRUE(realCtx.db.isOpen());
    EXPECT_EQ(shown.control<QLineEdit>("TxtApellidos")->text(), "Bach the elder");
    EXPECT_TRUE(shown.control<QWidget>("BtnGuardar")->isEnabled());

    asked.clear();
    answers = {yes, enter};
    EXPECT_TRUE(window.close());
    EXPECT_EQ(asked, (QStringList{leave, compact}));
    EXPECT_FALSE(realCtx.db.isOpen());
    EXPECT_FALSE(QFile::exists(QDir(catalogue.folder()).filePath("VQTemp.mdb")));
    AppContext again(platform, windowFactories());
    ASSERT_TRUE(again.openCatalogue(catalogue.folder()).isEmpty());
    EXPECT_EQ(firstColumn(again.db, "SELECT Apellidos FROM Compositor"), QStringList{"Bach"});
}

TEST_F(ClosingWithUnsavedWorkTest, YesGoesOnToTheCompactionQuestion) {
    open(15);
    QTest::mouseClick(c(15, "BtnEliminar"), Qt::LeftButton);
    // The removal's own question, answered Yes: the removal waits for Accept.
    EXPECT_EQ(texts().size(), 1);
    EXPECT_FALSE(ctx->formSolapas().TabNivel1->Enabled());
    platform.answers = {MsgAnswer::Yes, MsgAnswer::No};
    EXPECT_TRUE(mdi->close());
    EXPECT_EQ(texts(), (QStringList{Leave, Compact}));
    EXPECT_FALSE(ctx->db.isOpen());
    AppContext again(platform, windowFactories());
    ASSERT_TRUE(again.openCatalogue(catalogue.folder()).isEmpty());
    EXPECT_EQ(again.formBasesDatos.state("Compositor").Cont, 1);
}

TEST_F(ClosingWithUnsavedWorkTest, TypedAddInputIsAskedForWhereverItWaits) {
    // Typed into the Composer's Add window, then another window shown: the input still waits there.
    open(1);
    QTest::keyClicks(c(1, "TxtApellidos"), "Rameau");
    open(2);
    platform.answers = {MsgAnswer::No};
    EXPECT_FALSE(mdi->close());
    EXPECT_EQ(texts(), QStringList{Leave});
    open(1);
    EXPECT_EQ(c<QLineEdit>(1, "TxtApellidos")->text(), "Rameau");

    // Saved, nothing waits: only the compaction question.
    QTest::mouseClick(c(1, "BtnGuardar"), Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{"Record SAVED correctly."});
    EXPECT_EQ(surnames(), "Bach,Rameau");
    platform.answers = {MsgAnswer::No};
    EXPECT_TRUE(mdi->close());
    EXPECT_EQ(texts(), QStringList{Compact});
}

TEST_F(ClosingWithUnsavedWorkTest, BrowsingAndEmptyAddWindowsAskNothing) {
    open(15);
    open(2);
    // A Work whose movements were all taken out again keeps a count of 0 and a total of 0: nothing entered.
    ctx->formBasesDatos.state("Obra").Memo("MemoObraNumeroMovimientos") = "0";
    ctx->formBasesDatos.state("Obra").Memo("MemoObraTiempoTotal") = "00:00:00";
    open(7);
    platform.answers = {MsgAnswer::No};
    EXPECT_TRUE(mdi->close());
    EXPECT_EQ(texts(), QStringList{Compact});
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

// A catalogue on a file system that cannot lock it against a second copy of the program: it is opened, and
// the user told first what that means.
TEST_F(MainWindowTest, ACatalogueThatCannotBeLockedIsToldFirst) {
    ctx->db.lockFault = [] { return ENOLCK; };
    ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(
        platform.messages[0].text,
        '"' + catalogue.path() +
            "\" lies on a file system that cannot lock it (No locks available), so this program cannot "
            "keep a second copy of itself from using the catalogue at the same time, and two copies at "
            "once would undo each other's work: use it in one copy of the program at a time, or move it "
            "to a disk that allows locks.");
    EXPECT_EQ(platform.messages[0].style, 48);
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
    // Its picture reader beside it, as it ships.
    const QString reader = QDir(dir.path()).filePath("picture_reader");
    ASSERT_TRUE(QFile::copy(QFileInfo(TAVORINDELA_BINARY).absolutePath() + "/picture_reader", reader));
    QFile::setPermissions(reader, QFile::permissions(reader) | QFileDevice::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVORINDELA_UNATTENDED", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForFinished(HangWatchMs));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    const QString expected =
        "[Tavorindela (1.01 EN), style 16] Not Found: " + QDir(dir.path()).filePath("DataVQ.mdb");
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    EXPECT_FALSE(err.contains("COMPACT"));
    EXPECT_EQ(err.count("style"), 1);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb")));
}

} // namespace
