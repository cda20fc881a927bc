#pragma once

#include <QString>

// A folder of the print path's own in a temporary folder, for a relay's socket or a printout's document, held
// by this running copy of the program while it lives: a lock it keeps on a file inside, which the system lets
// go when the copy ends, however it ends. Each kind has a name of its own ("tavorindela-relay-...",
// "tavorindela-printout-..."). It is removed as this ends.
class HeldFolder {
  public:
    enum class Kind { Relay, Printout };
    HeldFolder(Kind kind, const QString& base);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Whether it was made and is held; its path is empty when not.
    bool isValid() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;
    // Removes it now, and lets its lock go; it is no longer valid then.
    void remove();

    // Removes the folders of both kinds of this user's, in the system's temporary folder and the user's, that
    // no running copy of the program holds: those a copy that was killed left. A folder being made (its lock
    // not yet taken) is left alone, and so is every folder a running copy holds, however old.
    static void removeLeftOnes();

  private:
    QString path_;
    int lock_ = -1;
};
