// Draws the program's own pictures into the resources folder:
//   pictures/watermark.png  the Report's faint background: a treble clef and notes on a curved stave, two
//   greys pictures/startup.png    the start-up picture: an orchestra on its stage under a stave of music
//   pictures/logo.png       the emblem of the start-up, General help and About windows
//   pictures/cursor.png     the start-up window's pointer: a conductor's baton
//   help/printed-page.png   the top of a printed list, as the List - Print help explains it, and its
//                           map (help/printed-page.map) naming the parts the callouts point at
//   make_artwork <resources folder>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

// A treble clef in a box 100 wide and 250 high (the G line at y 150).
QPainterPath trebleClef() {
    // The whole clef is one open subpath: each curve starts where the last one ended, so moving
    // one end point also bends the next piece. The outline has no thickness of its own; drawClef
    // gives it that with the pen.
    QPainterPath p;
    // The spiral round the G line, from its inner end outwards.
    p.moveTo(56, 150);
    p.cubicTo(40, 150, 38, 128, 56, 124);
    p.cubicTo(80, 120, 92, 150, 78, 170);
    p.cubicTo(64, 190, 24, 188, 16, 160);
    p.cubicTo(8, 130, 40, 108, 58, 88);
    // Up to the top loop and back down across itself.
    p.cubicTo(76, 66, 78, 28, 64, 14);
    // This ends at (46, 60), below the top loop, and the straight stem starts from there. It
    // crosses the spiral on its way down to y 220, which gives the clef its usual crossing.
    p.cubicTo(52, 4, 42, 30, 46, 60);
    // The long stem and the tail.
    p.lineTo(62, 220);
    // The tail stops at (32, 230), which lies inside the dot of radius 12 that drawClef sets at
    // (36, 228). The two must move together or the dot comes loose.
    p.cubicTo(66, 246, 34, 248, 32, 230);
    return p;
}

// `at` is the top left corner of the clef's box and `height` the height of that box in pixels.
// `penUnits` is in box units and shrinks or grows with the clef: at height 230 the scale is 0.92,
// so a pen of 11 comes out about 10 pixels wide.
void drawClef(QPainter& p, const QPointF& at, double height, const QColor& colour, double penUnits = 9) {
    // The shift and scale stay between save and restore; without them everything the caller draws
    // next would land scaled and in the wrong place.
    p.save();
    p.translate(at);
    const double s = height / 250.0;
    p.scale(s, s);
    p.setPen(QPen(colour, penUnits, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With a brush set, Qt would close and fill the open path, and the clef would turn into a
    // blot.
    p.setBrush(Qt::NoBrush);
    p.drawPath(trebleClef());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(36, 228), 12, 12);
    p.restore();
}

// y of stave line `line` (0 top .. 4 bottom) at x, on a gently curved stave.
double staveY(double x, double width, double top, double gap, double wave, int line) {
    return top + line * gap + wave * std::sin(x / width * 3.14159 * 1.6 + 0.4);
}

void drawStave(QPainter& p, double width, double top, double gap, double wave, const QColor& colour,
               double pen) {
    // Only the pen is set here. The paths are open curves, so the painter must come without a
    // brush, as it does from both callers, or the area under each curve would be filled.
    p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line) {
        QPainterPath path;
        // The curve is made of straight pieces 4 pixels long. The last point is the last multiple
        // of 4 within the width, 448 for a width of 450, so a stave can stop just short of the
        // edge.
        for (int x = 0; x <= width; x += 4) {
            const QPointF pt(x, staveY(x, width, top, gap, wave, line));
            if (x == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.drawPath(path);
    }
}

// A note head on the stave at x, `step` half-gaps below the top line, with its stem (and a flag).
void drawNote(QPainter& p, double x, double width, double top, double gap, double wave, double step,
              const QColor& colour, bool flag, bool stemUp) {
    // Step 0 sits on the top line, 4 on the middle line and 8 on the bottom one; odd steps lie in
    // the spaces. With gap 22, step 5 is 55 pixels below the top line, and staveY makes the note
    // follow the wave.
    const double y = staveY(x, width, top, gap, wave, 0) + step * gap / 2;
    p.save();
    p.translate(x, y);
    // Only the head is tilted. The stem is drawn after the restore, in plain picture coordinates,
    // so it stays upright.
    p.rotate(-20);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(0, 0), gap * 0.62, gap * 0.44);
    p.restore();
    // The lower bound keeps stems at least one pixel wide on a small stave. A gap of 12 gives
    // 1.68.
    p.setPen(QPen(colour, std::max(1.0, gap * 0.14)));
    // Upward stems rise from the right side of the head and downward stems hang from the left, as
    // in printed music. The offset of 0.55 gap is a little less than the head's half width of
    // 0.62, so the stem touches the head.
    const double sx = stemUp ? x + gap * 0.55 : x - gap * 0.55;
    const double ey = stemUp ? y - gap * 3.3 : y + gap * 3.3;
    p.drawLine(QPointF(sx, y), QPointF(sx, ey));
    if (flag) {
        QPainterPath f;
        f.moveTo(sx, ey);
        // The sign makes the flag curl from the stem's free end back towards the head: down for an
        // upward stem, up for a downward one. The restore above has also put back the caller's
        // empty brush, so the flag is a line and not a filled shape.
        const double d = stemUp ? 1 : -1;
        f.cubicTo(sx + gap * 0.2, ey + d * gap * 0.9, sx + gap * 1.3, ey + d * gap * 1.3, sx + gap * 0.8,
                  ey + d * gap * 2.4);
        p.drawPath(f);
    }
}

QImage watermark() {
    // Two colours only: the panel grey and a slightly lighter grey.
    QImage img(450, 363, QImage::Format_RGB32);
    const QColor back(0xC0, 0xC0, 0xC0), ink(0xD0, 0xD0, 0xD0);
    img.fill(back);
    QPainter p(&img);
    // Smoothing would add greys between the two colours, and the reduction to a two-colour table
    // at the end would have to scatter them as dots.
    p.setRenderHint(QPainter::Antialiasing, false);
    const double top = 120, gap = 22, wave = 26, width = 450;
    drawStave(p, width, top, gap, wave, ink, 3);
    drawClef(p, QPointF(18, top - 70), 230, ink, 11);
    // Each pair is the x position and the step that drawNote takes. Steps above 3 get an upward
    // stem, and every second note, starting with the first, gets a flag.
    const double notes[][2] = {{150, 5}, {200, 3}, {245, 6}, {290, 2}, {335, 4}, {385, 1}, {420, 7}};
    int i = 0;
    for (const auto& n : notes)
        drawNote(p, n[0], width, top, gap, wave, n[1], ink, i++ % 2 == 0, n[1] > 3);
    p.end();
    // The table is given outright, so the saved picture has exactly two entries: index 0 is the
    // background and index 1 the ink.
    return img.convertToFormat(QImage::Format_Indexed8, {back.rgb(), ink.rgb()}, Qt::ThresholdDither);
}

// A seated musician seen from the hall: chair back, body, head and a hint of the instrument.
void drawMusician(QPainter& p, QPointF at, double s, const QColor& dress, int instrument) {
    // `at` is about the middle of the lap and every size is multiplied by `s`, so one figure
    // serves for all rows. The parts are painted from back to front: chair, body, head,
    // instrument, stand.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 28, 20));
    p.drawRoundedRect(QRectF(at.x() - 7 * s, at.y() - 2 * s, 14 * s, 16 * s), 2 * s, 2 * s);
    p.setBrush(dress);
    p.drawRoundedRect(QRectF(at.x() - 6 * s, at.y() - 10 * s, 12 * s, 16 * s), 5 * s, 5 * s);
    p.setBrush(QColor(236, 196, 160));
    p.drawEllipse(QPointF(at.x(), at.y() - 14 * s), 4.2 * s, 4.6 * s);
    switch (instrument) {
    case 0: { // violin under the chin
        p.setBrush(QColor(150, 70, 25));
        // The violin body is tilted about its own centre; the restore brings back the upright axes
        // that the bow and the stand are measured in.
        p.save();
        p.translate(at.x() + 5 * s, at.y() - 8 * s);
        p.rotate(-35);
        p.drawEllipse(QRectF(-5 * s, -2.5 * s, 10 * s, 5 * s));
        p.restore();
        p.setPen(QPen(QColor(230, 220, 200), 0.8 * s));
        p.drawLine(QPointF(at.x() - 8 * s, at.y() - 4 * s), QPointF(at.x() + 10 * s, at.y() - 14 * s));
        break;
    }
    case 1: // cello between the knees
        p.setBrush(QColor(130, 60, 20));
        p.drawEllipse(QRectF(at.x() - 5 * s, at.y() - 6 * s, 10 * s, 18 * s));
        p.setPen(QPen(QColor(60, 30, 10), 1.2 * s));
        p.drawLine(QPointF(at.x(), at.y() - 6 * s), QPointF(at.x(), at.y() - 20 * s));
        break;
    case 2: // brass bell
        p.setBrush(QColor(232, 190, 60));
        p.drawEllipse(QPointF(at.x() + 6 * s, at.y() - 10 * s), 4 * s, 4 * s);
        p.setPen(QPen(QColor(232, 190, 60), 1.2 * s));
        p.drawLine(QPointF(at.x(), at.y() - 12 * s), QPointF(at.x() + 6 * s, at.y() - 10 * s));
        break;
    default: // woodwind
        p.setPen(QPen(QColor(25, 25, 25), 1.4 * s));
        p.drawLine(QPointF(at.x() - 1 * s, at.y() - 11 * s), QPointF(at.x() + 3 * s, at.y() + 2 * s));
        break;
    }
    // The music stand.
    p.setPen(QPen(QColor(20, 20, 20), 1.2 * s));
    p.drawLine(QPointF(at.x() - 5 * s, at.y() + 10 * s), QPointF(at.x() + 5 * s, at.y() + 7 * s));
}

QImage startupPicture() {
    const int w = 670, h = 430;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs only downwards, because both of its x values are 0. The layers that follow
    // cover it in order: light, music, stage, players, conductor.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(16, 24, 64));
    sky.setColorAt(0.55, QColor(52, 40, 92));
    sky.setColorAt(1, QColor(20, 14, 30));
    p.fillRect(img.rect(), sky);
    // Spot light from above.
    QRadialGradient spot(QPointF(w / 2.0, h * 0.78), w * 0.55);
    // The colour stays the same and only its opacity falls from 120 to 0, so the light fades into
    // the sky without a visible rim.
    spot.setColorAt(0, QColor(255, 220, 150, 120));
    spot.setColorAt(1, QColor(255, 220, 150, 0));
    p.fillRect(img.rect(), spot);
    // The stave and its music across the top.
    const QColor gold(236, 200, 96);
    const double top = 46, gap = 12, wave = 14;
    drawStave(p, w, top, gap, wave, gold, 1.6);
    drawClef(p, QPointF(14, top - 36), 118, gold, 8);
    // There must be as many steps here as the loop below has turns. The 16 notes stand 36 pixels
    // apart, from x 90 to x 630, which clears the clef on the left and stays inside the 670
    // pixels.
    const double melody[] = {3, 5, 4, 2, 1, 3, 6, 5, 7, 4, 2, 0, 1, 3, 5, 4};
    for (int i = 0; i < 16; ++i) {
        const double x = 90 + i * 36.0;
        drawNote(p, x, w, top, gap, wave, melody[i], gold, i % 4 == 3, melody[i] > 3);
    }
    // The stage: wooden tiers in arcs.
    const QPointF centre(w / 2.0, h + 120);
    const QColor wood[] = {QColor(120, 72, 36), QColor(138, 86, 44), QColor(156, 100, 52),
                           QColor(176, 116, 62)};
    // The largest ellipse comes first and each smaller one covers its middle, leaving a band 70
    // high at the top. The radii are 420, 350, 280 and 210, so the back tier's edge is at y 130.
    for (int tier = 0; tier < 4; ++tier) {
        const double r = 420 - tier * 70;
        p.setPen(QPen(QColor(80, 46, 20), 2));
        p.setBrush(wood[tier]);
        p.drawEllipse(centre, r * 1.25, r);
    }
    // The players, row by row from the back, on the arcs.
    const QColor dresses[] = {QColor(20, 20, 24), QColor(34, 30, 40), QColor(120, 20, 40),
                              QColor(24, 40, 80)};
    // The fixed seed gives the players the same clothes on each run, so making the pictures again
    // does not change this one needlessly.
    QRandomGenerator rng(1770);
    for (int row = 0; row < 4; ++row) {
        // The row radii are 35 less than the tier radii, half a band, which puts each row in the
        // middle of its tier. Nearer rows are drawn later and larger, so they overlap those
        // behind.
        const double r = 385 - row * 70;
        const double s = 1.05 + row * 0.2;
        const int count = 15 - row * 2;
        for (int i = 0; i < count; ++i) {
            // The players share the arc from 0.16 to 0.84 of a half turn, each in the middle of an
            // equal slot. The counts 15, 13, 11 and 9 are odd, so one player of each row sits on
            // the centre line: in the front row i = 4 gives 0.16 + 0.68 * 4.5 / 9 = 0.5.
            const double a = 3.14159 * (0.16 + 0.68 * (i + 0.5) / count);
            const QPointF at(centre.x() - std::cos(a) * r * 1.25, centre.y() - std::sin(a) * r + 6);
            // The numbers are the cases of drawMusician. The back row has a brass player in every
            // third seat and the next a cello in every fourth, with woodwind between; the third
            // row is all violins, and the front row alternates cellos and violins.
            const int instrument = row == 0   ? (i % 3 == 0 ? 2 : 3)
                                   : row == 1 ? (i % 4 == 0 ? 1 : 3)
                                   : row == 2 ? 0
                                              : (i % 2 ? 0 : 1);
            drawMusician(p, at, s, dresses[rng.bounded(4)], instrument);
        }
    }
    // The conductor on the podium, arms raised, baton up.
    const QPointF c(w / 2.0, h - 60);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 36, 20));
    p.drawRect(QRectF(c.x() - 34, c.y() + 24, 68, 40));
    p.setBrush(QColor(10, 10, 14));
    p.drawRoundedRect(QRectF(c.x() - 14, c.y() - 22, 28, 48), 10, 10);
    p.setPen(QPen(QColor(10, 10, 14), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-10, -16), c + QPointF(-30, -40));
    p.drawLine(c + QPointF(10, -16), c + QPointF(30, -46));
    p.setPen(QPen(QColor(250, 250, 240), 2, Qt::SolidLine, Qt::RoundCap));
    // The baton starts at (30, -46), where the right arm ends; both lines need changing if the arm
    // moves.
    p.drawLine(c + QPointF(30, -46), c + QPointF(52, -80));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 196, 160));
    p.drawEllipse(c + QPointF(0, -32), 9, 10);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(c + QPointF(0, -36), 9, 6);
    p.end();
    return img;
}

QImage logo() {
    QImage img(200, 185, QImage::Format_ARGB32);
    // The ground is opaque grey although the format has an alpha channel, so the corners outside
    // the disc are not transparent.
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(100, 92);
    // The gradient's centre is moved up and left of the disc's centre, which makes the disc look
    // lit from that side.
    QRadialGradient disc(c + QPointF(-25, -25), 110);
    disc.setColorAt(0, QColor(40, 60, 160));
    disc.setColorAt(1, QColor(0, 0, 0x80));
    p.setPen(QPen(QColor(236, 200, 96), 5));
    p.setBrush(disc);
    p.drawEllipse(c, 86, 86);
    // Five short stave lines behind the clef.
    p.setPen(QPen(QColor(236, 200, 96, 170), 2));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(40, 70 + i * 13), QPointF(160, 70 + i * 13));
    drawClef(p, QPointF(70, 14), 150, QColor(255, 224, 120), 11);
    p.end();
    return img;
}

QImage cursorPicture() {
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill the pointer would have rubbish around
    // the baton.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The baton's tip is the hot spot, at the top left.
    p.setPen(QPen(QColor(0, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(22, 22));
    p.setPen(QPen(QColor(255, 255, 250), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 2), QPointF(22, 22));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(120, 70, 30));
    // The handle, of radius 5 about (25, 25), covers the lower end of the stick at (22, 22), so it
    // has to be drawn after it.
    p.drawEllipse(QPointF(25, 25), 5, 5);
    p.end();
    return img;
}

// The top of page 1 of a printed Composer list, drawn larger than life so that it reads at help size.
// The map names its parts in pixels of the picture.
QImage printedPage(QString& map) {
    const int w = 600, h = 450;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The paper is 470 high from y 10 and so runs off the 450 pixel picture, which makes it look
    // like the top part of a longer page.
    const QRect paper(10, 10, w - 30, h + 20);
    p.fillRect(paper.translated(6, 6), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);
    QStringList parts;
    // Adds one map line: the part's name, then x, y, width and height. The names are fixed words
    // without spaces, so a space can separate the fields.
    const auto name = [&](const char* part, const QRect& r) {
        parts << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(QLatin1String(part))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
    };
    // Only the visible part of the paper may go into the map, so the line reads "Page 10 10 570
    // 440" and not a height of 470.
    name("Page", paper.intersected(img.rect()));
    const QColor navy(0, 0, 0x80);
    // Draws one run of text with its top left corner at (x, y) and returns the box it fills, which
    // callers use to place the next text or to name a part. Qt draws from the baseline, hence the
    // ascent added to y.
    const auto text = [&](int x, int y, double points, bool bold, const QColor& colour, const QString& t) {
        QFont f(QStringLiteral("Comic Sans MS"));
        f.setPointSizeF(points);
        f.setBold(bold);
        p.setFont(f);
        p.setPen(colour);
        const QFontMetrics m(f);
        p.drawText(x, y + m.ascent(), t);
        return QRect(x, y, m.horizontalAdvance(t), m.height());
    };
    const int margin = 50;
    QFont bannerFont(QStringLiteral("Comic Sans MS"));
    // The size and weight must match those passed to text() just below, or the banner is centred
    // by a width it does not have.
    bannerFont.setPointSizeF(9);
    const int bannerWidth = QFontMetrics(bannerFont).horizontalAdvance(QStringLiteral("- Tavorindela -"));
    text((paper.width() - bannerWidth) / 2 + paper.x(), 24, 9, false, navy,
         QStringLiteral("- Tavorindela -"));
    name("PageNumber", text(paper.right() - margin - 30, 24, 9, false, Qt::black, QStringLiteral("- 1 -")));
    name("Database", text(margin, 62, 16, true, navy, QStringLiteral("'Composer'")));
    // Draws a label with its value 4 pixels after it and names the two together as one part. The
    // value's font is one point larger, so it starts a pixel higher to look level with the label.
    const auto line = [&](const char* part, int y, const QString& label, const QString& value) {
        const QRect l = text(margin, y, 9, false, Qt::black, label);
        const QRect v = text(l.right() + 4, y - 1, 10, false, navy, value);
        name(part, l.united(v));
    };
    line("Selection", 112, QStringLiteral("Selection:"), QStringLiteral("/ 3 R / 6 F / 1 Fl /"));
    line("Filters", 136, QStringLiteral("Filters:"), QStringLiteral("/ Date 1  Bigger than  1700 /"));
    line("Order", 160, QStringLiteral("Order:"), QStringLiteral("/ Surname / Ascending /"));
    line("Fields", 184, QStringLiteral("Print:"),
         QStringLiteral("( 4 F ) / Image / Name / Surname / Date 1 /"));
    const struct {
        const char* number;
        const char* fields;
        QColor coat;
    } records[] = {{" 1- /", "  Johann Sebastian  /  Bach  /  1685  /", QColor(60, 40, 30)},
                   {" 2- /", "  Wolfgang Amadeus  /  Mozart  /  1756  /", QColor(150, 30, 40)},
                   {" 3- /", "  Ludwig van  /  Beethoven  /  1770  /", QColor(30, 40, 90)}};
    // The records are 74 apart, at y 232, 306 and 380. The last portrait ends at 440, just inside
    // the picture; a fourth record would fall outside.
    int y = 232;
    bool first = true;
    for (const auto& r : records) {
        // The record's picture: a small portrait.
        const QRect picture(margin, y, 60, 60);
        p.fillRect(picture, QColor(225, 215, 190));
        p.setPen(Qt::NoPen);
        p.setBrush(r.coat);
        // The coat would reach 6 pixels below the frame; the intersection cuts it from 30 to 24
        // high.
        p.drawRoundedRect(QRect(margin + 12, y + 36, 36, 30).intersected(picture), 8, 8);
        p.setBrush(QColor(236, 196, 160));
        p.drawEllipse(QPoint(margin + 30, y + 26), 11, 13);
        p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QPoint(margin + 30, y + 17), 12, 7);
        p.setPen(QColor(120, 110, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(picture);
        const QRect number = text(margin + 72, y + 4, 10, false, Qt::black, QLatin1String(r.number));
        const QRect fields = text(number.right() + 2, y + 4, 10, false, Qt::black, QLatin1String(r.fields));
        // Only the first record is entered in the map, so each part name stands there once.
        if (first) {
            name("Image", picture);
            name("OrderNumber", number);
            name("Text", fields);
            name("Record", picture.united(fields).adjusted(-4, -4, 4, 4));
            first = false;
        }
        y += 74;
    }
    p.end();
    // The size line comes first, which lets a reader of the map scale the boxes if the picture is
    // shown at another size.
    map = QStringLiteral("size %1 %2\n").arg(w).arg(h) + parts.join('\n') + '\n';
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QGuiApplication is constructed, so this must come first. A value
    // already in the environment is respected; otherwise the pictures are drawn without needing a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is checked after the application object is made, because Qt takes its own options
    // out of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork <resources folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // printedPage fills this while the array below is being initialised, so it has to be declared
    // before the array and read only after it.
    QString pageMap;
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {{"pictures/watermark.png", watermark()},
                    {"pictures/startup.png", startupPicture().convertToFormat(QImage::Format_Indexed8)},
                    {"pictures/logo.png", logo()},
                    {"pictures/cursor.png", cursorPicture()},
                    {"help/printed-page.png", printedPage(pageMap)}};
    for (const auto& pic : pictures) {
        const QString path = dir.filePath(QString::fromLatin1(pic.name));
        // Saving does not create folders: pictures and help must exist already. The first failure
        // ends the run, and the pictures saved before it stay on disk.
        if (!pic.image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile map(dir.filePath(QStringLiteral("help/printed-page.map")));
    if (!map.open(QIODevice::WriteOnly | QIODevice::Truncate) || map.write(pageMap.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(map.fileName()));
        return 1;
    }
    return 0;
}
