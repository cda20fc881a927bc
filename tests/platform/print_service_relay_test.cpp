// The relay between libcups' calls on a thread and the print service: what the service answered comes again
// at once, under the number of the request that asks, and names the relay where the service named a printer's
// computer; once the service has left a question unanswered for the bound, a new question ends at once
// without reaching it.
#include "platform/print_service_relay.h"
#include "support/silent_print_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds Bound{2000};

// The printer list, asked of the thread's print service as cupsGetDests asks it.
struct Listed {
    bool answered = false;
    int number = 0;      // of the request the answer is to
    std::string address; // the first printer's
};

Listed askForPrinters(int number) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippSetRequestId(request, number);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    Listed listed;
    if (response) {
        listed.answered = true;
        listed.number = ippGetRequestId(response);
        ipp_attribute_t* address = ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI);
        listed.address = address ? ippGetString(address, 0, nullptr) : "";
        ippDelete(response);
    }
    return listed;
}

// A question the service was not asked before.
bool askForJobs() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ippDelete(response);
    return response != nullptr;
}

// A relay to the print service at `server`, to which this thread's calls go from now on, as the window's do
// while the print dialog is made; null when it could not be made.
std::unique_ptr<PrintServiceRelay> relayTo(const QByteArray& server, std::chrono::milliseconds bound) {
    cupsSetServer(server.constData());
    const std::optional<PrintServiceAddress> address = lookUpPrintService({}, HangWatch);
    cupsSetServer(nullptr);
    if (!address || !address->addresses) return nullptr;
    auto relay = std::make_unique<PrintServiceRelay>(*address, bound);
    if (!relay->listening()) return nullptr;
    cupsSetServer(relay->socket().constData());
    ippSetPort(relay->port());
    return relay;
}

TEST(PrintServiceRelay, WhatTheServiceAnsweredComesAgainAndANewQuestionToASilentServiceEndsAtOnce) {
    SilentPrintService service(SilentPrintService::Answers::PrinterList);
    ASSERT_TRUE(service.listening());
    const std::unique_ptr<PrintServiceRelay> made = relayTo(service.address(), Bound);
    ASSERT_TRUE(made);
    PrintServiceRelay& relay = *made;
    const std::string relayed =
        "ipp://localhost:" + std::to_string(relay.port()) + "/printers/Silent_Printer";

    const Listed first = askForPrinters(41);
    EXPECT_TRUE(first.answered);
    EXPECT_EQ(first.number, 41);
    EXPECT_EQ(first.address, relayed);
    EXPECT_FALSE(relay.silent());

    // The service answers nothing more: the same question is answered from what it said.
    const Listed again = askForPrinters(42);
    EXPECT_TRUE(again.answered);
    EXPECT_EQ(again.number, 42);
    EXPECT_EQ(again.address, relayed);
    EXPECT_FALSE(relay.silent());
    const std::vector<std::vector<int>> asked = service.operations();
    EXPECT_EQ(asked, std::vector<std::vector<int>>{{SilentPrintService::GetPrinters}});

    // A new question is left unanswered: it ends at the bound, and the next ends without reaching the service.
    EXPECT_FALSE(askForJobs());
    EXPECT_TRUE(relay.silent());
    const std::size_t connections = service.operations().size();
    EXPECT_FALSE(askForJobs());
    EXPECT_EQ(service.operations().size(), connections);
    EXPECT_TRUE(askForPrinters(43).answered);

    cupsSetServer(nullptr);
    EXPECT_FALSE(service.watchdogFired());
}

// No service where the name leads: refused, and every question ends at once.
TEST(PrintServiceRelay, NoServiceThereIsRefused) {
    QTemporaryDir dir;
    const std::unique_ptr<PrintServiceRelay> made =
        relayTo(QFile::encodeName(QDir(dir.path()).filePath("no-service")), HangWatch);
    ASSERT_TRUE(made);
    PrintServiceRelay& relay = *made;
    EXPECT_FALSE(askForPrinters(1).answered);
    EXPECT_TRUE(relay.refused());
    EXPECT_FALSE(relay.silent());
    EXPECT_FALSE(askForJobs());
    cupsSetServer(nullptr);
}

// The system's temporary folder, one of the test's own while this lives.
class OwnTemporaryFolder {
  public:
    OwnTemporaryFolder() : had_(qEnvironmentVariableIsSet("TMPDIR")), was_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    ~OwnTemporaryFolder() {
        if (had_)
            qputenv("TMPDIR", was_);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return dir_.path(); }
    // The relays' folders in it, and in the folders it holds.
    QStringList relayFolders() const {
        QStringList found;
        for (QDirIterator it(dir_.path(), {"tavorindela-*"}, QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            found << QFileInfo(it.next()).fileName();
        found.sort();
        return found;
    }

  private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray was_;
};

// A folder as a relay makes it, and with its socket, which no one listens on any more, when withSocket.
void makeRelayFolder(const QString& base, const QString& name, bool withSocket) {
    ASSERT_TRUE(QDir(base).mkdir(name));
    if (!withSocket) return;
    const QByteArray path = QFile::encodeName(QDir(base).filePath(name + "/service"));
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), at.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

// A program killed while the print dialog was made left its relay's folder: the next Print removes it, and
// keeps the folder of a relay that lives and one a relay is making now.
TEST(PrintSupportRoute, ARelaysFolderThatAKilledProgramLeftIsRemovedAtTheNextPrint) {
    const OwnTemporaryFolder temporary;
    makeRelayFolder(temporary.path(), "tavorindela-Killed", true);
    makeRelayFolder(temporary.path(), "tavorindela-Making", false);
    const PrintServiceRelay live(PrintServiceAddress{"/dev/null/no-service", 0, nullptr}, HangWatch);
    ASSERT_TRUE(live.listening());
    const QString liveFolder = QFileInfo(QFile::decodeName(live.socket())).dir().dirName();
    // The live relay's folder takes a name of its own making: the folders are compared in the order they sort.
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    ASSERT_EQ(temporary.relayFolders(), sorted({"tavorindela-Killed", "tavorindela-Making", liveFolder}));

    cupsSetServer("/dev/null/no-service");
    { const PrintSupportRoute route({}, HangWatch); }
    cupsSetServer(nullptr);
    EXPECT_EQ(temporary.relayFolders(), sorted({"tavorindela-Making", liveFolder}));
}

// A program that ends while a relay lives (its end asked as the print dialog is made) removes its folder.
[[noreturn]] void endWithARelay() {
    const auto* relay =
        new PrintServiceRelay(PrintServiceAddress{"/dev/null/no-service", 0, nullptr}, HangWatch);
    if (!relay->listening() || !QFileInfo::exists(QFile::decodeName(relay->socket()))) std::_Exit(2);
    std::exit(0);
}

TEST(PrintServiceRelay, AProgramThatEndsRemovesTheFolderOfARelayThatLives) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program that ends runs this test again, to its end: its temporary folder lies in this one's.
    const OwnTemporaryFolder temporary;
    EXPECT_EXIT(endWithARelay(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(temporary.relayFolders().isEmpty()) << temporary.relayFolders().join(' ').toStdString();
}

} // namespace
