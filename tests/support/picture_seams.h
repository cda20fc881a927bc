#pragma once

// The picture readers' seams put back as the program has them once a SeamsPutBack goes, wherever the test
// stopped (a failed ASSERT among others): what a test sets there reaches the reads and the thread that tends
// the readers, which outlive it. What a test gives them keeps no reference to its stack: the thread that
// tends the readers may call it until it is put back.
#include "pictures/picture_file.h"
#include "pictures/picture_file_seam.h"

class SeamsPutBack {
  public:
    SeamsPutBack() = default;
    SeamsPutBack(const SeamsPutBack&) = delete;
    SeamsPutBack& operator=(const SeamsPutBack&) = delete;
    ~SeamsPutBack() {
        PictureFile::setWatch({});
        PictureFile::Seam::setReadersClock();
        PictureFile::Seam::setTendingWatch();
        PictureFile::Seam::setStartWatch();
        PictureFile::Seam::setProcessorThreads();
        PictureFile::Seam::setTakeWatch();
        PictureFile::Seam::setAnsweredWatch();
        PictureFile::Seam::setChildrenListing();
        PictureFile::Seam::setEndLooks();
        PictureFile::Seam::setWorkLooks();
        PictureFile::Seam::setShareWatch();
        PictureFile::Seam::setReadWithin();
        PictureFile::setReader();
    }
};
