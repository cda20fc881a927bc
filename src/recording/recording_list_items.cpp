/*
 * Turns the looked-up links of one Recording and a vector of chosen flags into the cells of a grid
 * row or into one printed line. The item list is built from the linked items in the Grabacion
 * kind's description, and a position in it is the index that the flags, the columns and the fixed
 * positions below share. Both outputs walk the items before Notes in order: member groups are
 * joined from the link lists, while single linked records go through listedText under their
 * column's rule. The notes are appended last. The groups from groupsFor have to be read
 * beforehand, or their values come out empty.
 */
#include "recording_list_items.h"

#include "data/kinds.h"
#include "printing/printed_fields.h"
#include "windows/list/list_cells.h"

namespace RecordingList {

namespace {

using namespace LinkGroup;

// Positions in items(), which must follow the order of the kind's linked items. The distance from
// a group's first position is the index into a member's array: 22 - 20 = 2 is the Instrumento of a
// performer.
constexpr int ConductorName = 18, ConductorSurname = 19;
constexpr int PerformerName = 20, PerformerSurname = 21, PerformerInstrument = 22;

// The column item i shows: its cell and its printed piece follow the column's list rule.
const ColumnDef& columnOf(int i) {
    // Built on the first call and kept. The access is unchecked, so i must be a position in
    // items().
    static const std::vector<const ColumnDef*> all = columns();
    return *all[static_cast<size_t>(i)];
}

// A vector shorter than the item list counts its missing flags as not chosen, so an empty one
// chooses nothing.
bool on(const std::vector<bool>& chosen, int i) {
    return i < static_cast<int>(chosen.size()) && chosen[static_cast<size_t>(i)];
}

// Takes a single group bit, not a combination. The shared empty record is static because a
// reference to it is returned.
const QHash<QString, QString>& record(const RecordingLinks& l, unsigned group) {
    static const QHash<QString, QString> none;
    switch (group) {
    case Composer:
        return l.composer;
    case Work:
        return l.work;
    case Format:
        return l.format;
    default:
        return none;
    }
}

// The reader of listedText on a linked record's texts.
auto stored(const QHash<QString, QString>& r) {
    // The lambda keeps a reference, so the record must outlive it. A column that is absent gives
    // an empty text.
    return [&r](const QString& column) { return r.value(column); };
}

// The text of one member of a group for the printed line, from its chosen parts.
QString conductorText(const std::array<QString, 2>& c, bool name, bool surname) {
    // Expects at least one flag set: with neither, the surname would be given.
    if (name && surname) return c[0] + QLatin1Char(' ') + c[1];
    return name ? c[0] : c[1];
}

// Separators depend on the flags and not on the texts: name and instrument without surname give
// "Ana, Piano", and an empty surname that is chosen still adds its blank.
QString performerText(const std::array<QString, 3>& p, bool name, bool surname, bool instrument) {
    QString text;
    if (name) text = p[0];
    if (surname) text += (name ? QStringLiteral(" ") : QString()) + p[1];
    if (instrument) text += (name || surname ? QStringLiteral(", ") : QString()) + p[2];
    return text;
}

template <class Members, class Text>
QString joined(const Members& members, Text text, const QString& separator = QStringLiteral(" * ")) {
    QString out;
    // A flag rather than a test for empty text: a first member without a text still gets its
    // separator, so in the grid the lines of a name cell and a surname cell stay level.
    bool first = true;
    for (const auto& m : members) {
        if (!first) out += separator;
        out += text(m);
        first = false;
    }
    return out;
}

} // namespace

const std::vector<Item>& items() {
    static const std::vector<Item> list = [] {
        // The link group of each kind the items come from; the Recording's own notes belong to none.
        const auto groupOf = [](const QString& table) -> unsigned {
            static const std::pair<const char*, unsigned> groups[] = {
                {"Compositor", Composer},   {"Obra", Work},
                {"Orquesta", Orchestras},   {"Director", Conductors},
                {"Interprete", Performers}, {"Soporte", Format}};
            for (const auto& [name, group] : groups)
                if (table == QLatin1String(name)) return group;
            // A table outside the list adds nothing to groupsFor and makes record() give the empty
            // record.
            return 0;
        };
        std::vector<Item> out;
        for (const LinkedItem& item : Kinds::byTable(QStringLiteral("Grabacion"))->linkedItems)
            out.push_back({item.listLabel, groupOf(item.table), item.table, item.column});
        return out;
    }();
    return list;
}

std::vector<const ColumnDef*> columns() {
    std::vector<const ColumnDef*> out;
    for (const Item& i : items())
        out.push_back(&Kinds::column(i.table, i.column));
    return out;
}

QStringList titles() {
    QStringList out;
    for (const Item& i : items())
        out << i.title;
    return out;
}

unsigned groupsFor(const std::vector<bool>& chosen) {
    unsigned groups = 0;
    // Runs to Count, so the Image item also asks for its group although it makes no cell. Choosing
    // items 18 and 20 gives 8 | 16 = 24.
    for (int i = 0; i < Count; ++i)
        if (on(chosen, i)) groups |= items()[static_cast<size_t>(i)].group;
    return groups;
}

QStringList listCells(const RecordingLinks& l, const std::vector<bool>& chosen) {
    QStringList cells;
    // Stopping before Notes keeps Image, which lies after it, out of the cells.
    for (int i = 0; i < Notes; ++i) {
        if (!on(chosen, i)) continue;
        const Item& item = items()[static_cast<size_t>(i)];
        const QString cr = QStringLiteral("\r");
        switch (item.group) {
        case Orchestras:
            cells << joined(
                l.orchestras, [](const QString& n) { return n; }, cr);
            continue;
        case Conductors: {
            // Item 18 gives part 0, the name, and item 19 part 1, the surname; each makes a cell
            // of its own, unlike in the printed line.
            const int part = i - ConductorName;
            cells << joined(
                l.conductors, [part](const auto& m) { return m[static_cast<size_t>(part)]; }, cr);
            continue;
        }
        case Performers: {
            const int part = i - PerformerName;
            cells << joined(
                l.performers, [part](const auto& m) { return m[static_cast<size_t>(part)]; }, cr);
            continue;
        }
        default:
            break;
        }
        cells << listedText(columnOf(i), ListCells::Grid, stored(record(l, item.group)));
    }
    if (on(chosen, Notes)) cells << l.Notas;
    return cells;
}

QString printedLine(std::int64_t number, const RecordingLinks& l, const std::vector<bool>& chosen) {
    using namespace PrintedFields;
    QString line;
    line.reserve(1024); // most lines of every item chosen fit: no copy as the line grows
    line += QLatin1Char(' ') + QString::number(number) + QStringLiteral("- /");
    for (int i = 0; i < Notes; ++i) {
        if (!on(chosen, i)) continue;
        const Item& item = items()[static_cast<size_t>(i)];
        if (item.group == Orchestras) {
            line += textPiece(joined(l.orchestras, [](const QString& n) { return n; }));
            continue;
        }
        if (item.group == Conductors) {
            // One piece for both items, at the first of them chosen.
            if (i != ConductorName && on(chosen, ConductorName)) continue;
            const bool name = on(chosen, ConductorName), surname = on(chosen, ConductorSurname);
            line += textPiece(
                joined(l.conductors, [&](const auto& c) { return conductorText(c, name, surname); }));
            continue;
        }
        if (item.group == Performers) {
            // The first chosen of the three items writes the piece for them together. With 21 and
            // 22 chosen, 21 passes both tests and 22 is skipped by the second.
            if (i != PerformerName && on(chosen, PerformerName)) continue;
            if (i == PerformerInstrument && on(chosen, PerformerSurname)) continue;
            const bool name = on(chosen, PerformerName), surname = on(chosen, PerformerSurname),
                       instrument = on(chosen, PerformerInstrument);
            line += textPiece(joined(
                l.performers, [&](const auto& p) { return performerText(p, name, surname, instrument); }));
            continue;
        }
        // Added without textPiece, because the Pieces form of listedText supplies the delimiters
        // itself.
        line += listedText(columnOf(i), Pieces, stored(record(l, item.group)));
    }
    if (on(chosen, Notes)) line += textPiece(l.Notas);
    return line;
}

} // namespace RecordingList
