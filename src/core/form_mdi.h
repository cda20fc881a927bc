#pragma once

#include "data/compaction.h"

#include <QMainWindow>

class AppContext;

// The main window: the frame that holds every window of the program, its start-up and its end.
class FormMdi : public QMainWindow {
    Q_OBJECT
  public:
    explicit FormMdi(AppContext& ctx);

    // The start-up. Returns false when the program must end at once (no catalogue, or one that cannot be
    // used).
    bool MDIForm_Load(const QString& programFolder);
    void MDIForm_Resize();
    // The close request: true when the user keeps the program open to save what is being edited.
    bool MDIForm_QueryUnload();
    // The end: closes the windows, offers compaction.
    void MDIForm_Unload();

    QWidget* clientArea() const { return area_; }

    // Test seam: makes a step of the compaction at the end fail.
    CompactFault compactionFault;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // Compacts the catalogue with the window painted and telling how far it has gone; clicks and keys meant
    // for the windows meanwhile are dropped.
    CompactResult compactShowingProgress();
    void placeCompactionPanel();

    AppContext& ctx_;
    QWidget* area_;
    QWidget* compactionPanel_ = nullptr; // while the catalogue is compacted
    bool loaded_ = false;
    bool unloaded_ = false;
};

// The program's icon, drawn at 16, 32, 48, 64 and 72 pixels.
QIcon programIcon();
