#pragma once

#include "callouts.h"

#include <QRectF>
#include <QString>
#include <vector>

class FormSolapas;

// The ten help pages (windows 58 to 67), one entry each: the page's chapter and neighbours, its text
// and its pictures with their callouts.
struct HelpPageDef {
    int number;
    QString pageCaption; // "1 - 3"
    int previous;        // window number of the page before, 0 for none
    int next;            // of the page after, 0 for none
    // The strip's number of the page to reopen for this page's chapter; nullptr for one-page chapters.
    int FormSolapas::*remembered;
    QString textBox; // TxtAyudaAN1 ...
    QString text;    // resource of its rich text
    QRectF textPlace;
    std::vector<HelpPicture> pictures;
    // The General page's logo beside the start-up picture.
    bool logo = false;
};

const HelpPageDef* helpPage(int number);
