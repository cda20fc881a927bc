/*
 * Works on SQL text through a small tokenizer, not a full parse, and serves three purposes:
 * finding the rowid query behind a record source, shortening long OR chains, and estimating how
 * large a statement is for the engine's parser. planRecordSource shortens the text first, then
 * locates the table, its alias and the ORDER BY, builds the keyset query, and lets
 * describeDependencies add what is known of a single-table set. Tokens hold positions instead of
 * text, so they mean something only together with the exact string they were cut from. Nothing but
 * constant word lists is kept between calls.
 */
#include "record_source.h"

#include <QStringList>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

// A stretch of the text given by offset and length. Changing the text after tokenizing makes its
// tokens point at the wrong characters, which is why planRecordSource rewrites first and tokenizes
// afterwards.
struct Token {
    enum Type { Word, Quoted, String, Number, Punct, Space } type;
    int start;
    int length;
    int depth; // parenthesis depth at the token
};

// The '$' makes a parameter such as $id one Word, which measureStatement relies on to count it. A
// decimal digit never starts a word, because tokenize tests for numbers first.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Splits SQL text into tokens, keeping string literals and quoted names whole.
bool tokenize(const QString& s, std::vector<Token>* out, QString* error) {
    int depth = 0;
    int i = 0;
    const int n = static_cast<int>(s.size());
    // Room for about one token in three characters, a guess that only spares reallocations: 300
    // characters reserve 108 tokens.
    out->reserve(out->size() + static_cast<size_t>(n / 3 + 8));
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out->push_back({Token::Space, start, i - start, depth});
        } else if (c == '\'') {
            ++i;
            while (true) {
                if (i >= n) {
                    *error = QStringLiteral("unclosed string literal");
                    return false;
                }
                if (s[i] == '\'') {
                    // A doubled quote stands for one quote inside the literal and does not end it:
                    // 'it''s' stays a single String token.
                    if (i + 1 < n && s[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out->push_back({Token::String, start, i - start, depth});
        } else if (c == '"' || c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : c;
            ++i;
            while (i < n && s[i] != close)
                ++i;
            if (i >= n) {
                *error = QStringLiteral("unclosed quoted name");
                return false;
            }
            ++i;
            out->push_back({Token::Quoted, start, i - start, depth});
        } else if (c.isDigit()) {
            // Letters are taken along, so 0x1F and 1e5 are one token each. A leading sign is not
            // part of the number; termAt joins it on.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == '.'))
                ++i;
            out->push_back({Token::Number, start, i - start, depth});
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            out->push_back({Token::Word, start, i - start, depth});
        } else {
            if (c == '(') {
                // Both parentheses carry the depth outside them: the opening one is stored before
                // the count goes up, the closing one after it comes down. In "a (b)" the depths
                // are 0, 0, 1, 0, so a search at depth 0 skips what a parenthesis encloses.
                out->push_back({Token::Punct, start, 1, depth});
                ++depth;
            } else if (c == ')') {
                --depth;
                out->push_back({Token::Punct, start, 1, depth});
            } else {
                out->push_back({Token::Punct, start, 1, depth});
            }
            ++i;
        }
    }
    return true;
}

// A view of the token in the text: long query texts are walked without copying their tokens.
QStringView textOf(const QString& s, const Token& t) {
    // The view points into s and must not outlive it.
    return QStringView(s).mid(t.start, t.length);
}

// Only a Word can match, so a column quoted as "order" is not taken for the clause. Case is
// ignored, as SQL does for keywords.
bool isKeyword(const QString& s, const Token& t, const char* word) {
    return t.type == Token::Word && textOf(s, t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Strips one outer pair and leaves a bare name as it is: [My Table] gives My Table.
QString unquote(const QString& name) {
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '[' || name.front() == '`'))
        return name.mid(1, name.size() - 2);
    return name;
}

// Fills the plan's facts about what its set depends on: "SELECT ... FROM T [alias] [WHERE ...] [ORDER BY
// ...]" with no other table, no subquery and no function but LIKE reads the rows of T alone.
void describeDependencies(const QString& text, const std::vector<Token>& toks, size_t from,
                          size_t afterSource, int orderBy, const QString& qualifier, RecordSourcePlan* plan) {
    const size_t n = toks.size();
    int where = -1;
    bool single = true;
    // With nothing after the table, the query has neither filter nor order. Otherwise the first
    // token there must open the WHERE or the ORDER BY already found.
    if (afterSource < n) {
        if (isKeyword(text, toks[afterSource], "WHERE"))
            where = static_cast<int>(afterSource);
        else if (static_cast<int>(afterSource) != orderBy)
            single = false; // a join, a list of tables, GROUP BY, LIMIT ...
    }
    // Words that may stand before a parenthesis without being a function's name. With any other
    // word there, the set is not treated as depending on one table alone.
    static const QStringList beforeParenthesis = {"AND", "OR", "NOT", "IN", "WHERE", "LIKE", "BY"};
    static const QStringList others = {"SELECT",       "GROUP",        "HAVING",           "LIMIT",  "OFFSET",
                                       "UNION",        "INTERSECT",    "EXCEPT",           "WINDOW", "JOIN",
                                       "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"};
    // Starts at 1 because token 0 is the query's own SELECT; a second one means a subquery or a
    // compound.
    for (size_t i = 1; i < n && single; ++i) {
        const Token& t = toks[i];
        if (t.type == Token::Word && others.contains(textOf(text, t).toString().toUpper())) single = false;
        // A function call: its result may follow something other than the row.
        if (t.type == Token::Punct && textOf(text, t) == QLatin1String("(") &&
            toks[i - 1].type == Token::Word &&
            !beforeParenthesis.contains(textOf(text, toks[i - 1]).toString().toUpper()))
            single = false;
        if (t.type == Token::Punct && QStringLiteral("?:@$").contains(textOf(text, t))) single = false;
    }
    // Leaves the facts as the caller reset them, so a doubtful query claims nothing about its
    // dependencies.
    if (!single) return;
    plan->singleTable = true;
    plan->ordered = orderBy >= 0;
    plan->wholeTable = where < 0 && orderBy < 0;
    // Gathers more than columns: keywords and qualifiers come along, in lower case. "T.a = 1 AND b
    // = 2" gives t, a, and, b. The list can therefore hold words that name no column.
    auto namesIn = [&](size_t begin, size_t end) {
        QStringList names;
        for (size_t i = begin; i < end; ++i)
            if (toks[i].type == Token::Word || toks[i].type == Token::Quoted)
                names << unquote(textOf(text, toks[i]).toString()).toLower();
        return names;
    };
    const size_t whereEnd = orderBy >= 0 ? static_cast<size_t>(orderBy) : n;
    if (orderBy >= 0) plan->orderNames = namesIn(static_cast<size_t>(orderBy) + 2, n);
    if (where < 0) return;
    plan->filterNames = namesIn(static_cast<size_t>(where) + 1, whereEnd);
    const int condStart =
        where + 1 < static_cast<int>(n) ? toks[where + 1].start : static_cast<int>(text.size());
    const int condEnd = whereEnd < n ? toks[whereEnd].start : static_cast<int>(text.size());
    // Runs from FROM up to and including the word WHERE, so the membership test can put its rowid
    // condition directly behind it.
    const QString source =
        text.mid(toks[from].start, toks[where].start + toks[where].length - toks[from].start);
    // Asks whether one row belongs to the set. For "SELECT * FROM T WHERE a=1 OR b=2" it is SELECT
    // 1 FROM T WHERE "T".rowid=?1 AND (a=1 OR b=2); without the parentheses, b=2 would let in
    // other rows, as AND binds tighter. All three values go into one arg call, so a %2 inside the
    // query's own text is not replaced.
    plan->memberSql = QStringLiteral("SELECT 1 %1 %2.rowid=?1 AND (%3)")
                          .arg(source, qualifier, text.mid(condStart, condEnd - condStart).trimmed());
}

} // namespace

// Accepts a table name or a SELECT. On false, error says why and plan is untouched, since it is
// reset only after the checks have passed.
bool planRecordSource(const QString& source, RecordSourcePlan* plan, QString* error) {
    QString text = source.trimmed();
    // Text is appended behind the query later, and a semicolon left there would end the statement
    // too early.
    while (text.endsWith(';'))
        text = text.left(text.size() - 1).trimmed();
    // Once, on the source itself: the statements made from it keep its runs in the same places, and a
    // selection of thousands of ids is then read as a much shorter text.
    text = collapseOrRuns(text);
    std::vector<Token> all;
    if (!tokenize(text, &all, error)) return false;
    std::vector<Token> toks;
    // Without the spaces, neighbouring tokens have neighbouring indexes, which the checks below
    // depend on.
    for (const Token& t : all)
        if (t.type != Token::Space) toks.push_back(t);
    if (toks.empty()) {
        *error = QStringLiteral("empty record source");
        return false;
    }
    // A bare table name.
    if (toks.size() == 1 && (toks[0].type == Token::Word || toks[0].type == Token::Quoted)) {
        *plan = RecordSourcePlan();
        plan->table = unquote(textOf(text, toks[0]).toString());
        const QString q = '"' + plan->table + '"';
        plan->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(q);
        plan->singleTable = plan->wholeTable = true;
        return true;
    }
    if (!isKeyword(text, toks[0], "SELECT")) {
        *error = QStringLiteral("a record source is a table name or a SELECT query");
        return false;
    }
    size_t from = 0;
    // Only a FROM at depth 0 belongs to the query itself: "SELECT (SELECT x FROM a) FROM b" finds
    // b.
    for (size_t i = 1; i < toks.size(); ++i)
        if (toks[i].depth == 0 && isKeyword(text, toks[i], "FROM")) {
            from = i;
            break;
        }
    if (from == 0 || from + 1 >= toks.size() ||
        (toks[from + 1].type != Token::Word && toks[from + 1].type != Token::Quoted)) {
        *error = QStringLiteral("the query names no table after FROM");
        return false;
    }
    *plan = RecordSourcePlan();
    plan->table = unquote(textOf(text, toks[from + 1]).toString());
    // The qualifier: the table, or its alias when the query gives one.
    QString qualifier = '"' + plan->table + '"';
    size_t next = from + 2;
    if (next < toks.size() && isKeyword(text, toks[next], "AS")) ++next;
    size_t afterSource = next; // the first token after the table and its alias
    // A word here is an alias unless it begins a clause: "FROM T x WHERE" gives x, "FROM T WHERE"
    // gives none.
    if (next < toks.size() && toks[next].type == Token::Word) {
        static const QStringList clauses = {"WHERE", "ORDER", "GROUP",   "HAVING", "INNER", "LEFT", "RIGHT",
                                            "JOIN",  "CROSS", "NATURAL", "LIMIT",  "UNION", "ON"};
        if (!clauses.contains(textOf(text, toks[next]).toString().toUpper())) {
            // Once a table has an alias, SQLite no longer accepts the table's own name as a
            // qualifier, so the rowid must be asked for through the alias.
            qualifier = textOf(text, toks[next]).toString();
            afterSource = next + 1;
        }
    }
    int orderBy = -1;
    for (size_t i = from; i + 1 < toks.size(); ++i)
        if (toks[i].depth == 0 && isKeyword(text, toks[i], "ORDER") && isKeyword(text, toks[i + 1], "BY"))
            orderBy = static_cast<int>(i);
    const QString rest = text.mid(toks[from].start); // "FROM ..."
    // The query's text is joined on after arg has run, so a percent sign in a LIKE pattern is not
    // read as a place marker.
    QString sql = QStringLiteral("SELECT %1.rowid ").arg(qualifier) + rest;
    // The rowid settles ties in the query's own order: ORDER BY a becomes ORDER BY a, "T".rowid.
    if (orderBy >= 0)
        sql += QStringLiteral(", %1.rowid").arg(qualifier);
    else
        sql += QStringLiteral(" ORDER BY %1.rowid").arg(qualifier);
    plan->keysetSql = sql;
    describeDependencies(text, toks, from, afterSource, orderBy, qualifier, plan);
    return true;
}

// Rewrites "a=1 OR a=2 ..." as "a IN (1, 2, ...)". Text that cannot be tokenized comes back
// unchanged and its error is dropped; planRecordSource meets the same error in its own pass and
// reports it.
QString collapseOrRuns(const QString& sql) {
    std::vector<Token> all;
    QString error;
    if (!tokenize(sql, &all, &error)) return sql;
    std::vector<Token> t;
    for (const Token& tok : all)
        if (tok.type != Token::Space) t.push_back(tok);
    // A term is: name = number (the name possibly qualified as a.b).
    auto termAt = [&](size_t i, QString* col, QString* value) -> size_t {
        // Returns the number of tokens the term takes, or 0 for no term, in which case col and
        // value are not written. "T.a = -5" takes six.
        size_t j = i;
        QString name;
        if (j >= t.size() || (t[j].type != Token::Word && t[j].type != Token::Quoted)) return 0;
        name = textOf(sql, t[j++]).toString();
        while (j + 1 < t.size() && textOf(sql, t[j]) == QLatin1String(".") &&
               (t[j + 1].type == Token::Word || t[j + 1].type == Token::Quoted)) {
            name += '.' + textOf(sql, t[j + 1]).toString();
            j += 2;
        }
        if (j >= t.size() || textOf(sql, t[j]) != QLatin1String("=")) return 0;
        ++j;
        QString v;
        if (j < t.size() &&
            (textOf(sql, t[j]) == QLatin1String("-") || textOf(sql, t[j]) == QLatin1String("+")))
            v = textOf(sql, t[j++]).toString();
        if (j >= t.size() || t[j].type != Token::Number) return 0;
        v += textOf(sql, t[j++]);
        *col = name;
        *value = v;
        return j - i;
    };
    constexpr int MinRun = 8; // short runs stay as written
    QString out;
    // Offset of the first character of sql not yet in out. Everything between rewritten runs is
    // copied verbatim, spacing included.
    int copied = 0;
    size_t i = 0;
    while (i < t.size()) {
        QString col, value;
        size_t len = termAt(i, &col, &value);
        if (len == 0) {
            ++i;
            continue;
        }
        // Collect "col=v OR col=v ..." at the same depth.
        QStringList values{value};
        size_t end = i + len;
        // For "a=1 OR a=2" the first term ends at token 3, the OR; the next starts at 4 and moves
        // end to 7. A different name ends the run, and so does a different spelling such as T.a
        // after a.
        while (end < t.size() && isKeyword(sql, t[end], "OR") && t[end].depth == t[i].depth) {
            QString c2, v2;
            size_t l2 = termAt(end + 1, &c2, &v2);
            if (l2 == 0 || c2.compare(col, Qt::CaseInsensitive) != 0) break;
            values << v2;
            end = end + 1 + l2;
        }
        // AND binds tighter than OR: the rewrite keeps the meaning only when no AND or NOT
        // touches the run on either side.
        bool leftOk = i == 0 || textOf(sql, t[i - 1]) == QLatin1String("(") ||
                      isKeyword(sql, t[i - 1], "WHERE") || isKeyword(sql, t[i - 1], "OR");
        bool rightOk = end >= t.size() || textOf(sql, t[end]) == QLatin1String(")") ||
                       isKeyword(sql, t[end], "ORDER") || isKeyword(sql, t[end], "OR");
        if (values.size() >= MinRun && leftOk && rightOk) {
            out += sql.mid(copied, t[i].start - copied);
            out += col + " IN (" + values.join(", ") + ")";
            const Token& last = t[end - 1];
            copied = last.start + last.length;
        }
        // Passes the whole run, rewritten or not. A term has at least three tokens, so the loop
        // moves on.
        i = end;
    }
    out += sql.mid(copied);
    return out;
}

// Estimates from tokens alone. Text that cannot be tokenized gives the default StatementSize.
StatementSize measureStatement(const QString& sql) {
    std::vector<Token> all;
    QString error;
    StatementSize size;
    if (!tokenize(sql, &all, &error)) return size;
    std::vector<Token> t;
    for (const Token& tok : all)
        if (tok.type != Token::Space) t.push_back(tok);
    // The parser's stack: a few entries at the top, a few for each parenthesis still open and more for one
    // that opens a subquery (its clauses wait there too), one for each prefix operator still waiting for
    // its operand. The figures are above what the engine takes for each.
    constexpr int TopEntries = 12, GroupEntries = 4, SubqueryEntries = 12;
    // One level for each parenthesis: an expression's height is at most one node for each operator on its
    // way down, a leaf or a parenthesis, then the parenthesis' own height. A comma ends an expression.
    struct Level {
        int operators = 0; // of the expression being read
        int tallestChild = 0;
        int height = 0; // of the expressions read
        int compoundTerms = 1;
        int entries = 0;
        int prefixes = 0; // prefix operators waiting for their operand
    };
    std::vector<Level> levels(1);
    levels[0].entries = TopEntries;
    // Sum of entries and waiting prefixes over all the open levels. Each change to a level's share
    // must be made here as well, or the peak drifts.
    int pathEntries = TopEntries;
    int highestIndex = 0;
    auto endExpression = [](Level& l) {
        // In "a = (b + c)" the inner expression has height 1 + 1 = 2, and the outer one 1 + 1 + 2
        // = 4.
        l.height = std::max(l.height, l.operators + 1 + l.tallestChild);
        l.operators = l.tallestChild = 0;
    };
    auto close = [&] {
        Level done = levels.back();
        levels.pop_back();
        endExpression(done);
        size.compoundTerms = std::max(size.compoundTerms, done.compoundTerms);
        pathEntries -= done.entries + done.prefixes;
        // The outermost level has no parent to pass its height to, so its height is the
        // statement's.
        if (levels.empty()) {
            size.expressionDepth = done.height;
            return;
        }
        levels.back().tallestChild = std::max(levels.back().tallestChild, done.height);
    };
    auto keyword = [&](size_t i) {
        const QByteArray word = textOf(sql, t[i]).toUtf8();
        return t[i].type == Token::Word && sqlite3_keyword_check(word.constData(), int(word.size())) != 0;
    };
    // What ends an operand: a prefix operator does not follow one.
    auto operand = [&](size_t i) {
        return t[i].type == Token::Punct ? textOf(sql, t[i]) == QLatin1String(")") : !keyword(i);
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const QStringView text = textOf(sql, t[i]);
        const bool callsOrGroups = i + 1 < t.size() && textOf(sql, t[i + 1]) == QLatin1String("(");
        Level& level = levels.back();
        if (text == QLatin1String("(")) {
            const bool subquery =
                i + 1 < t.size() && (isKeyword(sql, t[i + 1], "SELECT") ||
                                     isKeyword(sql, t[i + 1], "VALUES") || isKeyword(sql, t[i + 1], "WITH"));
            // Adding a level may move the vector's storage, so the reference taken above is not
            // used after this; the new level is reached through back().
            levels.push_back(Level());
            levels.back().entries = subquery ? SubqueryEntries : GroupEntries;
            pathEntries += levels.back().entries;
        } else if (text == QLatin1String(")")) {
            // The outermost level stays, so a stray closing parenthesis cannot empty the stack
            // while tokens remain.
            if (levels.size() > 1) close();
        } else if (text == QLatin1String(",")) {
            endExpression(level);
            pathEntries -= level.prefixes;
            level.prefixes = 0;
        } else if (t[i].type == Token::Word) {
            if (text.startsWith('$')) {
                ++size.variables;
            } else if (callsOrGroups || keyword(i)) {
                // Every keyword counts as an operator, even SELECT or FROM, which errs towards a
                // greater depth.
                ++level.operators;
                if (isKeyword(sql, t[i], "UNION") || isKeyword(sql, t[i], "INTERSECT") ||
                    isKeyword(sql, t[i], "EXCEPT"))
                    ++level.compoundTerms;
                if (isKeyword(sql, t[i], "NOT")) {
                    ++level.prefixes;
                    ++pathEntries;
                } else if (isKeyword(sql, t[i], "AND") || isKeyword(sql, t[i], "OR")) {
                    // AND and OR bind looser than the prefix operators before them, whose operands
                    // are therefore complete.
                    pathEntries -= level.prefixes;
                    level.prefixes = 0;
                }
            }
        } else if (t[i].type == Token::Quoted) {
            if (callsOrGroups) ++level.operators;
        } else if (t[i].type == Token::Punct) {
            if (text == QLatin1String("?")) {
                ++size.variables;
                if (i + 1 < t.size() && t[i + 1].type == Token::Number)
                    highestIndex = std::max(highestIndex, textOf(sql, t[i + 1]).toInt());
            } else if (text == QLatin1String(":") || text == QLatin1String("@")) {
                ++size.variables;
            } else if (text != QLatin1String(";")) {
                ++level.operators;
                // In "a - 1" the minus follows an operand and is binary; in "a = -1" it follows an
                // operator and waits for its operand.
                const bool prefix = i == 0 || !operand(i - 1);
                if (prefix && (text == QLatin1String("-") || text == QLatin1String("+") ||
                               text == QLatin1String("~"))) {
                    ++level.prefixes;
                    ++pathEntries;
                }
            }
        }
        // Taken at each token, since the peak may lie anywhere: "NOT (a)" goes 12, 13, 17 and back
        // to 13, and gives 17.
        size.parserStack = std::max(size.parserStack, pathEntries);
    }
    // Closes parentheses left open too, from the innermost out; the last one closed sets the
    // expression depth.
    while (!levels.empty())
        close();
    // SQLite numbers parameters up to the highest index used, so a lone ?900 counts as 900.
    size.variables = std::max(size.variables, highestIndex);
    return size;
}
