#pragma once

// The printed list of Recordings behind the Print button of the Recording List - Print window: the
// printed list of the other kinds (printing/printed_list.h), whose records are Recordings looked up again
// one by one. Each Recording's links are read when the Recording begins (the groups its chosen items need,
// and always its Format); its picture is its Format's, and its Format's picture path asks for room on the
// page whether or not "FOR Image" is chosen; its line is the printed line of recording_list_items.h. The
// order line reads "/ Field / Histórical /": Recordings are never ordered. After the first Recording the
// linked kinds' and relation tables' data controls stand on their whole tables (recording_links.h).

#include "recording_links.h"

#include "printing/printed_list.h"

#include <vector>

class RecordingPrintout : public PrintedList {
  public:
    RecordingPrintout(AppContext& ctx, QListWidget& List, QProgressBar* ProgressBar, PictureBox& ImagenTmp,
                      QString& DialogoImagen);

  protected:
    QString orderText() const override;
    void readRecord(std::int64_t index) override;
    QString picturePath() override;
    QString recordLine(std::int64_t index) override;

  private:
    RecordingLinkReader reader_;
    std::vector<bool> chosen_;
    RecordingLinks links_;
};
