#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

// A test program's home of its own: HOME and the folders of the user's configuration, cache, data, state and
// runtime point into a folder made for this process in the temporary folder, removed as the program ends.
// Nothing a test runs writes in the user's own files (Qt's file dialogs keep their history in the
// configuration folder), and the programs a test starts inherit it: a test program started by another keeps
// the home it was given, so one killed leaves nothing behind it.
class OwnHome {
  public:
    OwnHome() {
        if (const QByteArray given = qgetenv(kMark); !given.isEmpty() && qgetenv("HOME") == given &&
                                                     QDir(QFile::decodeName(given)).exists())
            return;
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/test-home-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        ::setenv(kMark, path_.constData(), 1);
        ::setenv("HOME", path_.constData(), 1);
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"},
                                           {"XDG_CACHE_HOME", ".cache"},
                                           {"XDG_DATA_HOME", ".local/share"},
                                           {"XDG_STATE_HOME", ".local/state"},
                                           {"XDG_RUNTIME_DIR", "run"}}) {
            const QByteArray at = path_ + '/' + folder;
            QDir().mkpath(QFile::decodeName(at));
            ::setenv(name, at.constData(), 1);
        }
        QFile::setPermissions(QFile::decodeName(path_ + "/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Removed by the process that made it only: a child of a death test ends without taking it with it.
    ~OwnHome() {
        if (!path_.isEmpty() && ::getpid() == maker_) QDir(QFile::decodeName(path_)).removeRecursively();
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

  private:
    static constexpr const char* kMark = "TESTS_OWN_HOME";
    QByteArray path_;
    pid_t maker_ = ::getpid();
};
