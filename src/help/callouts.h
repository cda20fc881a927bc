#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <vector>

// Help pictures and the callout labels laid over them.
//
// A help picture comes with a map (the same resource path ending in ".map") that names the parts it
// shows: "size <width> <height>" and then one line "<name> <left> <top> <width> <height>" per part,
// in twips of the pictured window (for a window and its strip, of the pair as shown). The pictures
// of the program's windows and their maps are made by tools/make_help_pictures.sh, so the callouts
// follow the windows as they are. A part the map does not name is taken from the callout's own
// design place.

// The side of its part where a callout's label would rather stand.
enum class CalloutBand { Above, Below, Right };
enum class CalloutLook { Part, Tab, Counter };

struct CalloutDef {
    QString caption;
    QString target;     // a part named by the map: a control's objectName, or "<tab strip>:<tab>"
    QRectF designPlace; // where that part lies when the map does not name it (twips of the picture)
    CalloutBand band = CalloutBand::Below;
    CalloutLook look = CalloutLook::Part;
    QPointF anchor{0.5, 0.5}; // the point of the part the line goes to, as fractions of its size
};

struct HelpPicture {
    QString control;  // objectName of the picture control
    QString resource; // ":/help/....png"
    QRectF place;     // on the page, twips
    std::vector<CalloutDef> callouts;
};

// The parts a picture's map names, and the size of the picture in the same units.
struct PictureMap {
    QSizeF size{11610, 8130};
    QHash<QString, QRectF> parts;
};
PictureMap readPictureMap(const QString& mapResource);

// Places the pictures, then their callouts' lines and labels (LabLlamada1, LabLlamada2 ... in the order
// of the pictures and their callouts) within labelArea of page; returns the number of labels.
int addHelpPictures(QWidget* page, const std::vector<HelpPicture>& pictures, const QRectF& labelArea);
