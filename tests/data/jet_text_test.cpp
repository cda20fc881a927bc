#include "data/jet_text.h"

#include <gtest/gtest.h>

namespace {

struct LikeCase {
    const char* pattern;
    const char* text;
    bool matches;
};

class LikeTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikeTest, MatchesWholeTextIgnoringCase) {
    const LikeCase& c = GetParam();
    EXPECT_EQ(JetText::like(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.matches)
        << c.pattern << " vs " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LikeTest,
    ::testing::Values(
        // * any run, ? one character, whole text only
        LikeCase{"*ach*", "Bach", true}, LikeCase{"*ach*", "Offenbach Jacques", true},
        LikeCase{"*ach", "Bachmann", false}, LikeCase{"B*", "bach", true}, LikeCase{"b?ch", "Bach", true},
        LikeCase{"b?ch", "Bch", false}, LikeCase{"bach", "Bach ", false}, LikeCase{"*", "", true},
        LikeCase{"?", "", false}, LikeCase{"**a", "a", true},
        // # one digit
        LikeCase{"19##", "1975", true}, LikeCase{"19##", "19a5", false}, LikeCase{"#", "", false},
        // sets, ranges, negation
        LikeCase{"[bc]ach", "Cach", true}, LikeCase{"[a-c]*", "Dvorak", false}, LikeCase{"[a-e]*", "dvorak", true},
        LikeCase{"[!b]ach", "Bach", false}, LikeCase{"[!b]ach", "Zach", true}, LikeCase{"[*]", "*", true},
        LikeCase{"[*]", "x", false}, LikeCase{"a[?]", "a?", true}, LikeCase{"[#]1", "#1", true},
        LikeCase{"[]x", "x", true},
        // SQL's own wildcards are plain characters here
        LikeCase{"50%", "50%", true}, LikeCase{"50%", "500", false}, LikeCase{"a_b", "a_b", true},
        LikeCase{"a_b", "axb", false},
        // case of every letter, accents kept
        LikeCase{"dvořák", "DVOŘÁK", true}, LikeCase{"ÉLÈVE*", "élève de", true}, LikeCase{"dvorak", "Dvořák", false},
        LikeCase{"straße", "STRASSE", false}, LikeCase{"*ß*", "Straße", true}));

TEST(LikePattern, UnclosedBracketIsAnError) {
    JetText::LikePattern p;
    QString error;
    EXPECT_FALSE(p.compile("[abc", 4, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LikePattern, StarBacktrackingStaysLinearEnough) {
    // A long text against a pattern that forces backtracking must still answer.
    const QString text = QString(20000, 'a') + "b";
    EXPECT_TRUE(JetText::like("*a*a*a*b", text));
    EXPECT_FALSE(JetText::like("*a*a*a*c", text));
}

struct OrderCase {
    const char* a;
    const char* b;
    int sign;  // -1 a before b, 0 equal, 1 after
};

class NoCaseTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NoCaseTest, ComparesWithoutCaseAccentsBreakTies) {
    const OrderCase& c = GetParam();
    const QByteArray a(c.a), b(c.b);
    EXPECT_EQ(JetText::compareNoCase(a.constData(), a.size(), b.constData(), b.size()), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(JetText::compareNoCase(b.constData(), b.size(), a.constData(), a.size()), -c.sign);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NoCaseTest,
    ::testing::Values(OrderCase{"bach", "BACH", 0}, OrderCase{"Bach", "Beethoven", -1}, OrderCase{"bach", "Ba", 1},
                      OrderCase{"ÉCOLE", "école", 0}, OrderCase{"Ñandú", "ñandú", 0},
                      // an accented letter sorts beside its plain one, not after z
                      OrderCase{"école", "ecole", 1}, OrderCase{"école", "ecolf", -1}, OrderCase{"Éa", "Ez", -1},
                      OrderCase{"Dvořák", "Dvorak", 1}, OrderCase{"Dvořák", "Dvorakz", -1},
                      OrderCase{"", "a", -1}, OrderCase{"Zz", "zZ", 0}));

} // namespace
