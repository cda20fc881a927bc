#pragma once

#include <QString>
#include <QStringList>

// Turns a data control's record source (a table name or a query text) into the statement
// that yields the row ids of its set, in the order the catalogue expects: without ORDER BY in
// order of insertion, and ties of an ORDER BY in order of insertion too.
struct RecordSourcePlan {
    QString table;     // the table whose rows the set holds
    QString keysetSql; // SELECT <table>.rowid ... ORDER BY ..., <table>.rowid

    // What the set depends on, so that a data control can keep its set while nothing it reads changed.
    bool singleTable =
        false; // reads only `table` and calls no function but LIKE: the set follows its rows alone
    bool wholeTable = false; // singleTable without WHERE or ORDER BY: every row, in order of insertion
    bool ordered = false;    // has an ORDER BY of its own
    QString memberSql; // singleTable with a WHERE: yields a row when the row with rowid ?1 is in the set
    QStringList filterNames; // lower-case names used in the WHERE
    QStringList orderNames;  // lower-case names used in the ORDER BY
};

// Returns false with a reason when the text is neither a table name nor a single SELECT ... FROM.
bool planRecordSource(const QString& source, RecordSourcePlan* plan, QString* error);

// Rewrites runs of "Col=1 OR Col=2 OR ..." on the same column into "Col IN (1, 2, ...)":
// a Recording selection may join thousands of such terms, beyond what the parser's
// expression depth allows.
QString collapseOrRuns(const QString& sql);

// How far a statement goes toward the engine's limits, counted from its text. Each figure bounds the engine's
// own from above, so that a statement the engine refuses for one of its limits measures at least that limit.
struct StatementSize {
    int expressionDepth = 0; // the height of its deepest expression tree
    int compoundTerms = 0;   // the most SELECTs joined by UNION, INTERSECT or EXCEPT
    int variables = 0;       // the parameters it numbers
    int parserStack = 0;     // the entries of the parser's stack its nesting needs
};
StatementSize measureStatement(const QString& sql);
