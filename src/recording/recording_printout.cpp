#include "recording_printout.h"

#include "recording_list_items.h"

#include "data/kinds.h"

#include <QListWidget>

RecordingPrintout::RecordingPrintout(AppContext& ctx, QListWidget& List, QProgressBar* ProgressBar,
                                     PictureBox& ImagenTmp, QString& DialogoImagen)
    : PrintedList(ctx, *Kinds::byTable(QStringLiteral("Grabacion")), List, ProgressBar, ImagenTmp,
                  DialogoImagen),
      reader_(ctx) {}

QString RecordingPrintout::orderText() const {
    return QStringLiteral("/ Field / Histórical /");
}

void RecordingPrintout::readRecord(std::int64_t index) {
    if (index == 0) {
        // The choice is read once per printout: the list does not change while it prints.
        chosen_.assign(RecordingList::Count, false);
        for (int i = 0; i < RecordingList::Count; ++i)
            chosen_[static_cast<size_t>(i)] = chosen(i);
    }
    // The Format is read for every Recording: its picture path asks for room on the page.
    links_ = reader_.read(RecordingList::groupsFor(chosen_) | LinkGroup::Format);
    // The reads leave the data controls where they are: pointed back once, they stay there.
    if (index == 0) reader_.pointBack();
}

QString RecordingPrintout::picturePath() {
    return links_.format.value(QStringLiteral("Imagen"));
}

QString RecordingPrintout::recordLine(std::int64_t index) {
    return RecordingList::printedLine(index + 1, links_, chosen_);
}
