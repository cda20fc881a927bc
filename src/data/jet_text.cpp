#include "jet_text.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace JetText {
namespace {

// Decodes one UTF-8 sequence at s (bytes left: n); malformed input yields U+FFFD and one byte.
inline char32_t decodeUtf8(const unsigned char*& s, const unsigned char* end) {
    unsigned char b = *s++;
    if (b < 0x80) return b;
    int extra;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return 0xFFFD;
    }
    if (end - s < extra) return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (s[i] & 0x3F);
    }
    s += extra;
    return c;
}

inline char32_t foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? char32_t(c + 32) : char32_t(c);
}

// Decodes and folds a whole text into buf.
void decodeFolded(const char* utf8, int bytes, std::u32string& buf) {
    buf.clear();
    auto s = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = s + bytes;
    while (s < end) {
        if (*s < 0x80) {
            buf.push_back(foldAscii(*s++));
        } else {
            buf.push_back(foldChar(decodeUtf8(s, end)));
        }
    }
}

QString stripAccents(const QString& s) {
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar ch : decomposed)
        if (ch.category() != QChar::Mark_NonSpacing) out.append(ch);
    return out;
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2) {
        sqlite3_result_error(ctx, "LIKE with ESCAPE is not supported", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int textBytes = sqlite3_value_bytes(argv[1]);
    if (auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0))) {
        sqlite3_result_int(ctx, cached->matches(text, textBytes) ? 1 : 0);
        return;
    }
    auto compiled = std::make_unique<LikePattern>();
    const auto* ptext = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    QString error;
    if (!compiled->compile(ptext, sqlite3_value_bytes(argv[0]), &error)) {
        sqlite3_result_error(ctx, error.toUtf8().constData(), -1);
        return;
    }
    sqlite3_result_int(ctx, compiled->matches(text, textBytes) ? 1 : 0);
    // Kept for the next rows while the pattern stays the same; SQLite frees it.
    sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

int collate(void*, int na, const void* a, int nb, const void* b) {
    return compareNoCase(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

char32_t foldChar(char32_t c) {
    if (c < 0x80) return foldAscii(static_cast<unsigned char>(c));
    return QChar::toCaseFolded(c);
}

bool LikePattern::compile(const char* utf8, int bytes, QString* error) {
    tokens_.clear();
    sets_.clear();
    auto s = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = s + bytes;
    while (s < end) {
        char32_t c = decodeUtf8(s, end);
        switch (c) {
        case U'*':
            if (tokens_.empty() || tokens_.back().kind != Kind::Star) tokens_.push_back({Kind::Star, 0});
            break;
        case U'?':
            tokens_.push_back({Kind::Any, 0});
            break;
        case U'#':
            tokens_.push_back({Kind::Digit, 0});
            break;
        case U'[': {
            CharSet set;
            bool closed = false;
            bool first = true;
            std::vector<char32_t> items;
            while (s < end) {
                char32_t x = decodeUtf8(s, end);
                if (x == U']') {
                    closed = true;
                    break;
                }
                if (first && x == U'!') {
                    set.negated = true;
                    first = false;
                    continue;
                }
                first = false;
                items.push_back(x);
            }
            if (!closed) {
                if (error) *error = QStringLiteral("Invalid pattern string: unclosed [");
                return false;
            }
            if (items.empty() && !set.negated) break; // "[]" stands for no character at all
            for (size_t i = 0; i < items.size(); ++i) {
                if (i + 2 < items.size() && items[i + 1] == U'-') {
                    char32_t lo = foldChar(items[i]), hi = foldChar(items[i + 2]);
                    if (lo <= hi) set.ranges.push_back({lo, hi});
                    i += 2;
                } else {
                    char32_t f = foldChar(items[i]);
                    set.ranges.push_back({f, f});
                }
            }
            tokens_.push_back({Kind::Set, static_cast<char32_t>(sets_.size())});
            sets_.push_back(std::move(set));
            break;
        }
        default:
            tokens_.push_back({Kind::Char, foldChar(c)});
        }
    }
    return true;
}

bool LikePattern::tokenMatches(const Token& t, char32_t c) const {
    switch (t.kind) {
    case Kind::Char:
        return t.ch == c;
    case Kind::Any:
        return true;
    case Kind::Digit:
        return c >= U'0' && c <= U'9';
    case Kind::Set: {
        const CharSet& set = sets_[t.ch];
        bool in = false;
        for (const Range& r : set.ranges)
            if (c >= r.lo && c <= r.hi) {
                in = true;
                break;
            }
        return in != set.negated;
    }
    case Kind::Star:
        break;
    }
    return false;
}

bool LikePattern::matches(const char* utf8, int bytes) const {
    thread_local std::u32string text;
    decodeFolded(utf8, bytes, text);
    const size_t n = text.size(), m = tokens_.size();
    size_t i = 0, p = 0;
    size_t starP = SIZE_MAX, starI = 0;
    while (i < n) {
        if (p < m && tokens_[p].kind == Kind::Star) {
            starP = p++;
            starI = i;
        } else if (p < m && tokenMatches(tokens_[p], text[i])) {
            ++i;
            ++p;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    while (p < m && tokens_[p].kind == Kind::Star)
        ++p;
    return p == m;
}

bool like(const QString& pattern, const QString& text) {
    LikePattern p;
    const QByteArray pu = pattern.toUtf8(), tu = text.toUtf8();
    if (!p.compile(pu.constData(), static_cast<int>(pu.size()), nullptr)) return false;
    return p.matches(tu.constData(), static_cast<int>(tu.size()));
}

namespace {

// The collation of a character below U+0800 (one or two bytes of UTF-8), as the full rule of
// compareNoCase(QString, QString) computes it for a whole text: `primary` is the character without
// its accents, case-folded; `secondary` is the character case-folded. A character is `simple` when
// its part of the full rule's texts is exactly those two units whatever stands around it: it is
// its own composed form, and it decomposes into a base letter of combining class 0 followed only by
// non-spacing marks (which the rule drops). Any other character sends the comparison to the full rule.
struct CollationEntry {
    char16_t primary = 0;
    char16_t secondary = 0;
    bool simple = false;
};

constexpr char32_t TableSize = 0x800;

const CollationEntry* collationTable() {
    static const std::vector<CollationEntry> table = [] {
        std::vector<CollationEntry> t(TableSize);
        for (char32_t c = 0; c < TableSize; ++c) {
            CollationEntry& e = t[c];
            const QString s = QString::fromUcs4(&c, 1);
            const QChar::Category cat = QChar::category(c);
            if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
                cat == QChar::Mark_Enclosing || QChar::combiningClass(c) != 0 ||
                s.normalized(QString::NormalizationForm_C) != s)
                continue;
            const QString d = s.normalized(QString::NormalizationForm_D);
            if (d.isEmpty() || d[0].isSurrogate() || QChar::combiningClass(d[0].unicode()) != 0 ||
                d[0].category() == QChar::Mark_NonSpacing)
                continue;
            bool marksOnly = true;
            for (int i = 1; i < d.size(); ++i)
                if (d[i].category() != QChar::Mark_NonSpacing) marksOnly = false;
            if (!marksOnly) continue;
            const char32_t p = QChar::toCaseFolded(static_cast<char32_t>(d[0].unicode()));
            const char32_t f = QChar::toCaseFolded(c);
            if (p > 0xFFFF || f > 0xFFFF) continue;
            e.primary = static_cast<char16_t>(p);
            e.secondary = static_cast<char16_t>(f);
            e.simple = true;
        }
        return t;
    }();
    return table.data();
}

// Reads the next character of a text for the collation: its table entry, or nullptr at the end;
// `complex` is set for a character the table does not answer (not simple, beyond U+07FF, or bad UTF-8).
inline const CollationEntry* nextEntry(const CollationEntry* table, const unsigned char*& s,
                                       const unsigned char* end, bool& complex) {
    if (s >= end) return nullptr;
    const unsigned char b = *s;
    if (b < 0x80) {
        ++s;
        return &table[b];
    }
    if (b >= 0xC2 && b <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
        const CollationEntry* e = &table[((b & 0x1F) << 6) | (s[1] & 0x3F)];
        if (e->simple) {
            s += 2;
            return e;
        }
    }
    complex = true;
    return nullptr;
}

} // namespace

namespace {

// From a character start that both texts share, on: letters below U+0800 through the table, letters first,
// then accents as the tie-break; anything else by the rule on whole texts. The bytes before `from` are
// equal in both texts but for the case of ASCII letters, so they contribute equal units to both passes.
[[gnu::noinline]] int compareFrom(const char* a, int na, const char* b, int nb, int from) {
    const CollationEntry* table = collationTable();
    const auto* restA = reinterpret_cast<const unsigned char*>(a) + from;
    const auto* restB = reinterpret_cast<const unsigned char*>(b) + from;
    const auto* ea = reinterpret_cast<const unsigned char*>(a) + na;
    const auto* eb = reinterpret_cast<const unsigned char*>(b) + nb;
    const unsigned char* pa = restA;
    const unsigned char* pb = restB;
    bool complex = false;
    while (true) {
        const CollationEntry* x = nextEntry(table, pa, ea, complex);
        const CollationEntry* y = nextEntry(table, pb, eb, complex);
        if (complex) break;
        if (!x || !y) {
            if (x || y) return x ? 1 : -1; // the other text ends first
            // Same letters: the accents decide.
            pa = restA;
            pb = restB;
            while (true) {
                x = nextEntry(table, pa, ea, complex);
                y = nextEntry(table, pb, eb, complex);
                if (!x || !y) return x ? 1 : y ? -1 : 0;
                if (x->secondary != y->secondary) return x->secondary < y->secondary ? -1 : 1;
            }
        }
        if (x->primary != y->primary) return x->primary < y->primary ? -1 : 1;
    }
    return compareNoCase(QString::fromUtf8(a, na), QString::fromUtf8(b, nb));
}

inline bool continuationAt(const unsigned char* p, int n, int i) {
    return i < n && (p[i] & 0xC0) == 0x80;
}

} // namespace

int compareNoCase(const char* a, int na, const char* b, int nb) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const int n = std::min(na, nb);
    int i = 0;
    // Equal bytes decide nothing (whatever characters they make), and ASCII letters differ only by case.
    while (i + 8 <= n) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y) break;
        i += 8;
    }
    for (; i < n; ++i) {
        const unsigned x = pa[i], y = pb[i];
        if (x == y) continue;
        if ((x | y) & 0x80) break;
        const char32_t fx = foldAscii(static_cast<unsigned char>(x)),
                       fy = foldAscii(static_cast<unsigned char>(y));
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    if (i == n) {
        if (na == nb) return 0; // equal but for the case of ASCII letters, which is no tie-break
        // One text goes on: with a character of its own when the next byte is ASCII.
        if ((na > nb ? pa[i] : pb[i]) < 0x80) return na < nb ? -1 : 1;
    }
    while (i > 0 && (continuationAt(pa, na, i) || continuationAt(pb, nb, i)))
        --i;
    return compareFrom(a, na, b, nb, i);
}

int compareNoCase(const QString& a, const QString& b) {
    // Letters first without accents and case; accents only break ties.
    int primary = stripAccents(a).toCaseFolded().compare(stripAccents(b).toCaseFolded());
    if (primary != 0) return sign(primary);
    return sign(a.normalized(QString::NormalizationForm_C)
                    .toCaseFolded()
                    .compare(b.normalized(QString::NormalizationForm_C).toCaseFolded()));
}

int registerOn(sqlite3* db) {
    int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
    if (rc != SQLITE_OK) return rc;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
}

} // namespace JetText
