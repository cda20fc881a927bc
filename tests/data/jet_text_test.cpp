#include "data/jet_text.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
        LikeCase{"[bc]ach", "Cach", true}, LikeCase{"[a-c]*", "Dvorak", false},
        LikeCase{"[a-e]*", "dvorak", true}, LikeCase{"[!b]ach", "Bach", false},
        LikeCase{"[!b]ach", "Zach", true}, LikeCase{"[*]", "*", true}, LikeCase{"[*]", "x", false},
        LikeCase{"a[?]", "a?", true}, LikeCase{"[#]1", "#1", true}, LikeCase{"[]x", "x", true},
        // SQL's own wildcards are plain characters here
        LikeCase{"50%", "50%", true}, LikeCase{"50%", "500", false}, LikeCase{"a_b", "a_b", true},
        LikeCase{"a_b", "axb", false},
        // case of every letter, accents kept
        LikeCase{"dvořák", "DVOŘÁK", true}, LikeCase{"ÉLÈVE*", "élève de", true},
        LikeCase{"dvorak", "Dvořák", false}, LikeCase{"straße", "STRASSE", false},
        LikeCase{"*ß*", "Straße", true}));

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
    int sign; // -1 a before b, 0 equal, 1 after
};

class NoCaseTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NoCaseTest, ComparesWithoutCaseAccentsBreakTies) {
    const OrderCase& c = GetParam();
    const QByteArray a(c.a), b(c.b);
    EXPECT_EQ(JetText::compareNoCase(a.constData(), a.size(), b.constData(), b.size()), c.sign)
        << c.a << " / " << c.b;
    EXPECT_EQ(JetText::compareNoCase(b.constData(), b.size(), a.constData(), a.size()), -c.sign);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NoCaseTest,
    ::testing::Values(OrderCase{"bach", "BACH", 0}, OrderCase{"Bach", "Beethoven", -1},
                      OrderCase{"bach", "Ba", 1}, OrderCase{"ÉCOLE", "école", 0},
                      OrderCase{"Ñandú", "ñandú", 0},
                      // an accented letter sorts beside its plain one, not after z
                      OrderCase{"école", "ecole", 1}, OrderCase{"école", "ecolf", -1},
                      OrderCase{"Éa", "Ez", -1}, OrderCase{"Dvořák", "Dvorak", 1},
                      OrderCase{"Dvořák", "Dvorakz", -1}, OrderCase{"", "a", -1}, OrderCase{"Zz", "zZ", 0},
                      // letters beyond ASCII: the plain letter first, the accent only as the tie-break
                      OrderCase{"Álvarez", "alvarez", 1}, OrderCase{"Álvarez", "Alvárez", 1},
                      OrderCase{"Álvarez", "Alvarf", -1}, OrderCase{"Müller", "Muller", 1},
                      OrderCase{"Müller", "Mulls", -1}, OrderCase{"MÜLLER", "müller", 0},
                      OrderCase{"Ñandú", "Nandu", 1}, OrderCase{"Ñandú", "Nanduz", -1},
                      OrderCase{"Peña", "Pena", 1}, OrderCase{"Peña", "Penas", -1},
                      OrderCase{"Çelik", "Celik", 1}, OrderCase{"Çelik", "Cem", -1},
                      // letters that are not a plain letter with an accent sort after z
                      OrderCase{"ß", "ss", 1}, OrderCase{"ß", "z", 1}, OrderCase{"Øvrebø", "Ozawa", 1},
                      OrderCase{"Æ", "æ", 0}, OrderCase{"Œuvre", "oeuvre", 1}, OrderCase{"ı", "z", 1},
                      OrderCase{"İstanbul", "istanbul", 1}, OrderCase{"İstanbul", "Istanbulz", -1},
                      // Greek and Cyrillic fold their cases too
                      OrderCase{"ΣΟΦΊΑ", "σοφία", 0}, OrderCase{"ς", "σ", 0}, OrderCase{"ά", "α", -1},
                      OrderCase{"ά", "β", -1}, OrderCase{"Чайковский", "чайковский", 0},
                      OrderCase{"Ёлка", "Елка", 1}, OrderCase{"Ёлка", "Елкб", -1},
                      // a letter and its accent written apart equal the composed letter
                      OrderCase{"e\u0301cole", "école", 0}, OrderCase{"e\u0301cole", "ecole", 1},
                      OrderCase{"Dvor\u030Ca\u0301k", "Dvořák", 0},
                      // after a long beginning in common, accents and case as before
                      OrderCase{"Rodríguez Martínez", "Rodríguez Martinez", 1},
                      OrderCase{"Rodríguez Martínez", "RODRÍGUEZ MARTÍNEZ", 0},
                      OrderCase{"Rodríguez Martínez", "Rodríguez Martínezz", -1},
                      OrderCase{"Fernández-Castaño Ibáñez", "Fernández-Castaño Ibanez", 1},
                      OrderCase{"Fernández-Castan\u0303o", "Fernández-Castaño", 0},
                      OrderCase{"Fernández-Castan\u0303o", "Fernández-CASTANO", 1},
                      // beyond the first two UTF-8 lengths, and bytes that are not UTF-8
                      OrderCase{"漢字", "漢", 1}, OrderCase{"ẞ", "ß", 0}, OrderCase{"a🎻", "a🎺", 1},
                      OrderCase{"Ǆ", "ǆ", 0}, OrderCase{"ﬁn", "fin", 1}, OrderCase{"\xFF", "a", 1},
                      OrderCase{"a\xC3", "a", 1}, OrderCase{"\xC0\x80", "\xC0\x81", 0}));

// A catalogue's surnames in the order the program lists them.
TEST(NoCaseOrder, SurnamesSortBesideTheirPlainLetters) {
    const std::vector<const char*> sorted = {
        "Abel",    "Ábel",        "Åberg",         "alvarez",   "Álvarez", "Ávila",  "Bach",   "Bartók",
        "Bártok",  "Dvorak",      "Dvořák",        "Dvořáková", "Elgar",   "Élgar",  "Ëlgar",  "Fauré",
        "Faure z", "Muller",      "Müller",        "Mulls",     "Nandu",   "Ñandú",  "Nanduz", "Núñez",
        "Nunez z", "Saint-Saëns", "Saint-Saens z", "zz",        "ß",       "Øvrebø",
    };
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j) {
            const QByteArray a(sorted[i]), b(sorted[j]);
            const int got = JetText::compareNoCase(a.constData(), a.size(), b.constData(), b.size());
            const int want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(got, want) << sorted[i] << " / " << sorted[j];
        }
}

// The UTF-8 comparison the database calls takes shortcuts for common letters; it must answer exactly
// as the rule on whole texts does, for every character below U+0800 and for texts around them.
TEST(NoCaseOrder, ShortcutsAgreeWithTheRuleOnWholeTexts) {
    std::vector<char32_t> alphabet;
    for (char32_t c = 0x20; c < 0x800; ++c)
        alphabet.push_back(c);
    for (char32_t c : {0x0301u, 0x0308u, 0x0327u, 0x1E9Eu, 0x212Au, 0x4E00u, 0xFB01u, 0x1F3BBu, 0x0u, 0x9u})
        alphabet.push_back(c);
    const char32_t common[] = {'a', 'A', 'e', 'E', 'n', 'z', 0xE9, 0xC9, 0xF1, 0xFC, 0xDF, ' ', '-'};
    std::mt19937 rng(12);
    auto text = [&](int length) {
        std::u32string s;
        for (int i = 0; i < length; ++i)
            s += rng() % 2 ? common[rng() % std::size(common)] : alphabet[rng() % alphabet.size()];
        return s;
    };
    auto check = [](const std::u32string& x, const std::u32string& y) {
        const QString a = QString::fromUcs4(x.data(), x.size()), b = QString::fromUcs4(y.data(), y.size());
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        const int want = JetText::compareNoCase(a, b);
        ASSERT_EQ(JetText::compareNoCase(ua.constData(), ua.size(), ub.constData(), ub.size()), want)
            << ua.toHex(' ').toStdString() << " / " << ub.toHex(' ').toStdString();
    };
    // Every character against its neighbours and against the common letters.
    for (size_t i = 0; i < alphabet.size(); ++i) {
        const std::u32string c(1, alphabet[i]);
        check(c, std::u32string(1, alphabet[(i + 1) % alphabet.size()]));
        for (char32_t x : common) {
            check(c, std::u32string(1, x));
            check(U"x" + c + U"y", U"x" + std::u32string(1, x) + U"y");
        }
    }
    // Texts that differ a little: one character changed, added or cut.
    for (int n = 0; n < 100000; ++n) {
        // Often after a long beginning in common, as in a sorted catalogue.
        const std::u32string shared = rng() % 2 ? text(static_cast<int>(rng() % 12)) : std::u32string();
        const std::u32string a = shared + text(static_cast<int>(rng() % 7));
        std::u32string b = a;
        switch (rng() % 3) {
        case 0:
            if (!b.empty())
                b[rng() % b.size()] =
                    rng() % 2 ? common[rng() % std::size(common)] : alphabet[rng() % alphabet.size()];
            break;
        case 1:
            b.insert(b.begin() + (b.empty() ? 0 : rng() % (b.size() + 1)), alphabet[rng() % alphabet.size()]);
            break;
        default:
            if (!b.empty()) b.erase(b.begin() + rng() % b.size());
        }
        check(a, b);
        check(b, a);
    }
}

} // namespace
