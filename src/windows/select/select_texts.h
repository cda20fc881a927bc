#pragma once

#include <QString>
#include <QStringList>

// The texts a Select window builds from its filters, as pure functions (the printed lists read the
// same texts back):
//   the condition text  what follows WHERE in the query; strictly left-nested:
//                       ((t1 AND t2) OR t3), whatever the joiners
//   the readable text   the same selection for the user: ((Surname Contains 'ov' AND ...)  OR ...)
//   the filter lines    3 lines for the first filter, 4 for each later one (the joiner line first)
//   the list text       every line followed by "#"; "#" alone is an empty list
//   the query text      SELECT * FROM <table> [WHERE ...] [ORDER BY <column> ASC|DESC]
//
// A typed value reaches the condition text only as a quoted literal with its quotes doubled, or,
// for a numeric field compared with =, < or >, unquoted when it is a plain number; any other value
// of a numeric field stands as -1. The readable text, the lines and the list text keep the value
// exactly as typed.
namespace SelectTexts {

// ComboCriterio: "Same as", "Contains", "Does not contain", "Smaller than", "Bigger than".
constexpr int CriterionCount = 5;
QString criterionLabel(int index);
// " = ", " LIKE ", " NOT LIKE ", " < ", " > "; "" for any other index.
QString criterionOperator(int index);
// ComboCriterioOrden: "Ascending", "Descending", "Historical".
constexpr int DirectionCount = 3;
QString directionLabel(int index);
// " ASC", " DESC", "Nada" (no ORDER BY); "" for any other index.
QString directionText(int index);

// Prompt items and the value prompt, blanks included: they centre the words in their boxes.
inline const QString FieldPrompt = QStringLiteral("              FIELD");
inline const QString CriterionPrompt = QStringLiteral("            CRITERIA");
inline const QString ValuePrompt = QStringLiteral("          FILTER Value");
// Condicion after All: every record.
inline const QString AllRecords = QStringLiteral("Todo");
// The line that ends each item of the list text.
constexpr QChar LineEnd = QLatin1Char('#');

// The filter value without what the value box does not take: "#" (it would end a line of the list
// text), NUL and a surrogate without its partner (neither reaches the query text as typed).
QString takeableValue(const QString& typed);

// Digits with an optional sign and one optional decimal point, blanks around allowed: the only
// values that go unquoted into the condition text.
bool isPlainNumber(const QString& value);
// The shortest decimal text of a plain number (" 2.50" -> "2.5", "+007" -> "7", "-0" -> "0").
QString shortestNumber(const QString& plainNumber);

// One filter of the selection.
struct Filter {
    QString column;             // Campo
    QString op;                 // Criterio: one of the five operators
    QString value;              // as typed
    bool numeric = false;       // the field holds numbers
    int typeCode = 0;           // Orchestra - Ensemble name fields: 1 orchestra, 2 ensemble, 3 choir
    bool rewriteNumber = false; // =, <, > write the number back as its shortest decimal text
};

// The value as an SQL text literal: quotes doubled, in quotes.
QString quoted(const QString& value);
// The term of one filter: Apellidos LIKE '*ov*', Fecha1 > 1700, Fecha1 = -1,
// Nombre = 'x' AND OrqGrpCor='1'.
QString term(const Filter& filter);
// The first term alone; each later one "(" previous joiner term ")".
QString joinCondition(const QString& previous, const QString& joiner, const QString& term);

// Field label, criterion label and value: Surname Contains 'ov'.
QString readablePart(const QString& fieldLabel, const QString& criterionLabel, const QString& value);
// The first part alone; each later one "(" previous " " joiner " " part ") ".
QString joinReadable(const QString& previous, const QString& joinerCaption, const QString& part);

// The lines a filter adds to the list: for a later filter first 7 blanks and the joiner's caption.
QStringList filterLines(bool first, const QString& joinerCaption, const QString& fieldLabel,
                        const QString& criterionLabel, const QString& value);
// Every line followed by "#"; "#" for no lines.
QString listText(const QStringList& lines);
// The lines of a list text: nothing when it begins with "#", characters after the last "#" dropped.
QStringList listLines(const QString& listText);
// Filters of a list of n lines, as the window shows it: (n + 1) / 4 ("3" for 11 lines).
QString filterCountText(int lines);

// The query of an Accept. condicion is a condition text or AllRecords; direction is " ASC",
// " DESC" or "Nada".
QString queryText(const QString& table, const QString& condicion, const QString& sortColumn,
                  const QString& direction);
// The whole table after a failed Accept: "SELECT * FROM <table> " (one trailing blank).
QString wholeTableAfterError(const QString& table);

} // namespace SelectTexts
