#pragma once

#include <QString>

// Turns a data control's record source (a table name or a query text) into the statement
// that yields the row ids of its set, in the order the catalogue expects: without ORDER BY in
// order of insertion, and ties of an ORDER BY in order of insertion too.
struct RecordSourcePlan {
    QString table;      // the table whose rows the set holds
    QString keysetSql;  // SELECT <table>.rowid ... ORDER BY ..., <table>.rowid
};

// Returns false with a reason when the text is neither a table name nor a single SELECT ... FROM.
bool planRecordSource(const QString& source, RecordSourcePlan* plan, QString* error);

// Rewrites runs of "Col=1 OR Col=2 OR ..." on the same column into "Col IN (1, 2, ...)":
// a Recording selection may join thousands of such terms, beyond what the parser's
// expression depth allows.
QString collapseOrRuns(const QString& sql);
