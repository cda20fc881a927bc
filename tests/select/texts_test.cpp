// The texts a Select window builds from its filters: condition, readable text, filter lines, list text
// and query.
#include "support/fixture.h"
#include "windows/select/select_texts.h"

namespace T = SelectTexts;

namespace {

// Checks the functions that turn filters into text, without opening a window. A filter becomes a
// term, terms are joined into a condition, and the condition goes into a query; alongside, the
// same filter gives a readable text and list lines, which are packed into one string and read
// back. Expected texts are compared exactly, because blanks, quotes and brackets all count.
struct TermCase {
    const char* what;
    T::Filter filter;
    QString term;
};

TEST(SelectTexts, OneFilterMakesOneTerm) {
    const QString eq = " = ", like = " LIKE ", notLike = " NOT LIKE ", lt = " < ", gt = " > ";
    // After field, criterion and value come the numeric flag, the type number and the rewrite
    // flag; members left out keep their defaults. In a numeric field a value that is no plain
    // number becomes -1, so "17th" gives Fecha1 < -1. Rewriting normalises a number, "+007" to 7,
    // but leaves LIKE values as typed.
    const TermCase cases[] = {
        {"text field, quoted", {"Nombre", eq, "Jo"}, "Nombre = 'Jo'"},
        {"text field compared as text even for digits", {"Numero", gt, "5"}, "Numero > '5'"},
        {"LIKE wraps the value in *", {"Apellidos", like, "ov"}, "Apellidos LIKE '*ov*'"},
        {"NOT LIKE too", {"Ciudad", notLike, "x"}, "Ciudad NOT LIKE '*x*'"},
        {"blanks kept", {"Apellidos", like, "  ov "}, "Apellidos LIKE '*  ov *'"},
        {"wildcards stay wildcards", {"Apellidos", like, "B?ch[a-c]"}, "Apellidos LIKE '*B?ch[a-c]*'"},
        {"quotes doubled", {"Apellidos", eq, "O'Neil"}, "Apellidos = 'O''Neil'"},
        {"an injection stays a literal", {"Nombre", eq, "x' OR 'a'='a"}, "Nombre = 'x'' OR ''a''=''a'"},
        {"quotes doubled under LIKE", {"Nombre", like, "'"}, "Nombre LIKE '*''*'"},
        {"numeric field unquoted", {"Fecha1", gt, "1700", true}, "Fecha1 > 1700"},
        {"numeric keeps blanks around", {"Fecha", gt, " 1990", true}, "Fecha >  1990"},
        {"numeric with sign and point", {"Fecha", lt, "-2.5", true}, "Fecha < -2.5"},
        {"not a number becomes -1", {"Fecha1", eq, "abc", true}, "Fecha1 = -1"},
        {"17th is not a number", {"Fecha1", lt, "17th", true}, "Fecha1 < -1"},
        {"no exponents", {"Fecha1", lt, "1e3", true}, "Fecha1 < -1"},
        {"no thousands separators", {"Fecha1", lt, "1,700", true}, "Fecha1 < -1"},
        {"no currency", {"Fecha1", lt, "$5", true}, "Fecha1 < -1"},
        {"no blank inside", {"Fecha1", lt, "- 5", true}, "Fecha1 < -1"},
        {"no other digits", {"Fecha1", lt, QString::fromUtf8("١٢"), true}, "Fecha1 < -1"},
        {"a quote never reaches a numeric term", {"Fecha1", eq, "1 OR 1=1", true}, "Fecha1 = -1"},
        {"numeric under LIKE", {"Fecha1", like, "17", true}, "Fecha1 LIKE '*17*'"},
        {"numeric under LIKE, not a number", {"Fecha1", like, "abc", true}, "Fecha1 LIKE '*-1*'"},
        {"rewrite: shortest decimal", {"Fecha", gt, " 1990", true, 0, true}, "Fecha > 1990"},
        {"rewrite: 2.50", {"Fecha", eq, "2.50", true, 0, true}, "Fecha = 2.5"},
        {"rewrite: sign and zeros", {"Fecha", eq, "+007", true, 0, true}, "Fecha = 7"},
        {"rewrite: point first", {"Fecha", eq, ".5", true, 0, true}, "Fecha = 0.5"},
        {"rewrite: minus zero", {"Fecha", eq, "-0", true, 0, true}, "Fecha = 0"},
        {"rewrite: after -1", {"Fecha", eq, "old", true, 0, true}, "Fecha = -1"},
        {"rewrite leaves LIKE alone", {"Fecha", like, " 19", true, 0, true}, "Fecha LIKE '* 19*'"},
        {"orchestra type",
         {"Nombre", eq, "City Symphony", false, 1},
         "Nombre = 'City Symphony' AND OrqGrpCor='1'"},
        {"ensemble type under NOT LIKE",
         {"Nombre", notLike, "Quartet", false, 2},
         "Nombre NOT LIKE '*Quartet*' AND OrqGrpCor='2'"},
        {"a type field is never numeric", {"Nombre", lt, "M", true, 2}, "Nombre < 'M' AND OrqGrpCor='2'"},
    };
    for (const TermCase& c : cases)
        EXPECT_EQ(T::term(c.filter), c.term) << c.what;
}

// Each filter is joined to everything before it, so A AND B OR C becomes ((A AND B) OR C) and the
// result does not depend on SQL's precedence of AND over OR.
TEST(SelectTexts, FiltersNestToTheLeft) {
    // Surname Contains ov, AND Date 1 Bigger than 1700, OR Name Same as Jo.
    const QString t1 = T::term({"Apellidos", " LIKE ", "ov"});
    const QString t2 = T::term({"Fecha1", " > ", "1700", true});
    const QString t3 = T::term({"Nombre", " = ", "Jo"});
    // With nothing before it the term stands alone: the connector passed here is ignored and no
    // brackets are added.
    QString c = T::joinCondition({}, " AND ", t1);
    EXPECT_EQ(c, "Apellidos LIKE '*ov*'");
    c = T::joinCondition(c, " AND ", t2);
    EXPECT_EQ(c, "(Apellidos LIKE '*ov*' AND Fecha1 > 1700)");
    c = T::joinCondition(c, " OR ", t3);
    EXPECT_EQ(c, "((Apellidos LIKE '*ov*' AND Fecha1 > 1700) OR Nombre = 'Jo')");

    QString r = T::joinReadable({}, "", T::readablePart("Surname", "Contains", "ov"));
    EXPECT_EQ(r, "Surname Contains 'ov'");
    r = T::joinReadable(r, "AND", T::readablePart("Date 1", "Bigger than", "1700"));
    EXPECT_EQ(r, "(Surname Contains 'ov' AND Date 1 Bigger than '1700') ");
    r = T::joinReadable(r, "OR", T::readablePart("Name", "Same as", "Jo"));
    EXPECT_EQ(r, "((Surname Contains 'ov' AND Date 1 Bigger than '1700')  OR Name Same as 'Jo') ");

    // The first filter gives 3 lines; a later one gives 4, beginning with its connector padded
    // with blanks.
    QStringList lines = T::filterLines(true, "", "Surname", "Contains", "ov");
    lines += T::filterLines(false, "AND", "Date 1", "Bigger than", "1700");
    EXPECT_EQ(T::listText(lines), "Surname#Contains#'ov'#       AND#Date 1#Bigger than#'1700'#");
    lines += T::filterLines(false, "OR", "Name", "Same as", "Jo");
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(T::filterCountText(lines.size()), "3");
}

// Doubling quotes and replacing bad numbers by -1 belong to the condition alone. The readable text
// and the list show the value just as it was typed.
TEST(SelectTexts, ValuesKeepWhatWasTypedOutsideTheCondition) {
    const QString typed = "O'Neil \"x\" [a *?";
    EXPECT_EQ(T::readablePart("Surname", "Same as", typed), "Surname Same as '" + typed + "'");
    EXPECT_EQ(T::filterLines(true, "", "Surname", "Same as", typed).last(), "'" + typed + "'");
    EXPECT_EQ(T::readablePart("Date 1", "Same as", "abc"), "Date 1 Same as 'abc'");
}

// A line counts only when a "#" ends it, so a tail without one is lost while an empty line between
// two separators survives. The round trip relies on no line containing "#" itself.
TEST(SelectTexts, ListTextReadsBackItsLines) {
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"#", {}},
        {"", {}},
        {"#a#b#", {}}, // a list that begins with "#" adds nothing
        {"a#b#", {"a", "b"}},
        {"a##b#", {"a", "", "b"}},
        {"a#b#tail", {"a", "b"}}, // after the last "#" nothing is kept
        {"Surname#Contains#'  ov '#", {"Surname", "Contains", "'  ov '"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::listLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_EQ(T::listText({}), "#");
    const QStringList lines = {"Surname", "Contains",    "'ov'",  "       AND",
                               "Date 1",  "Bigger than", "'1700'"};
    EXPECT_EQ(T::listLines(T::listText(lines)), lines);
    // The count is (lines + 1) / 4: 8 / 4 = 2 for 7 lines and 80 / 4 = 20 for 79. An empty list
    // gives a fraction.
    EXPECT_EQ(T::filterCountText(7), "2");
    EXPECT_EQ(T::filterCountText(0), "0.25");
    EXPECT_EQ(T::filterCountText(79), "20");
}

TEST(SelectTexts, QueryTexts) {
    const QString c = "(Apellidos LIKE '*ov*' AND Fecha1 > 1700)";
    EXPECT_EQ(
        T::queryText("Compositor", c, "Fecha1", " DESC"),
        "SELECT * FROM Compositor WHERE (Apellidos LIKE '*ov*' AND Fecha1 > 1700) ORDER BY Fecha1 DESC");
    EXPECT_EQ(T::queryText("Compositor", c, "Fecha1", "Nada"), "SELECT * FROM Compositor WHERE " + c);
    EXPECT_EQ(T::queryText("Compositor", "Todo", "Fecha1", " DESC"),
              "SELECT * FROM Compositor ORDER BY Fecha1 DESC");
    EXPECT_EQ(T::queryText("Escenario", "Todo", "Escenario", "Nada"), "SELECT * FROM Escenario");
    EXPECT_EQ(T::wholeTableAfterError("Escenario"), "SELECT * FROM Escenario ");
}

TEST(SelectTexts, PlainNumbers) {
    // Blanks or a tab may surround the number, and the point may come first or last as long as
    // there is a digit.
    for (const char* yes : {"0", "1700", " 1990", "1990 ", "-1", "+5", "2.50", "1.", ".5", "\t7"})
        EXPECT_TRUE(T::isPlainNumber(yes)) << yes;
    // A lone sign or point is no number, and a sign must stand directly before the digits, so "-
    // 5" and "5-" both fail.
    for (const char* no :
         {"", " ", "abc", "17th", "1e3", "1,700", "1.2.3", "$5", "(5)", "&H10", "- 5", ".", "+", "5-", "1 2"})
        EXPECT_FALSE(T::isPlainNumber(no)) << no;
}

} // namespace
