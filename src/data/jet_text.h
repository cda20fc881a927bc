#pragma once

#include <sqlite3.h>

#include <QString>
#include <string>
#include <vector>

// Text rules of the catalogue's query texts, registered on every connection:
// - LIKE with the wildcards *, ?, # (one digit), [abc], [a-z], [!abc], matching the whole text
//   and ignoring case for every letter;
// - the NOCASE collation of the text columns, ignoring case for every letter (accented ones
//   included) and ordering accented letters beside their plain ones.
namespace JetText {

char32_t foldChar(char32_t c);

class LikePattern {
  public:
    // Returns false (and an explanation) for a pattern with an unclosed "[".
    bool compile(const char* utf8, int bytes, QString* error);
    bool matches(const char* utf8, int bytes) const;

  private:
    enum class Kind : unsigned char { Char, Any, Digit, Set, Star };
    struct Token {
        Kind kind;
        char32_t ch; // Char: the folded character; Set: index into sets_
    };
    struct Range {
        char32_t lo, hi;
    };
    struct CharSet {
        bool negated = false;
        std::vector<Range> ranges;
    };
    bool tokenMatches(const Token& t, char32_t c) const;

    std::vector<Token> tokens_;
    std::vector<CharSet> sets_;
};

bool like(const QString& pattern, const QString& text);

// The collation: <0, 0, >0 as strcmp.
int compareNoCase(const char* a, int na, const char* b, int nb);
int compareNoCase(const QString& a, const QString& b);

// Registers like() and NOCASE on a connection; returns an SQLite result code.
int registerOn(sqlite3* db);

} // namespace JetText
