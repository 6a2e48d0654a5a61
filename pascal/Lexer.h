#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pascal {

struct Position
{
    int file = 0;   // 0: the script itself; otherwise an index into the included files
    int line = 1;
    int column = 1;
};

enum class TokenKind { Identifier, Integer, Float, String, Symbol, Directive, End };

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;      // identifiers as written, symbols, directive bodies, string contents
    int64_t integer = 0;
    double floating = 0.0;
    Position pos;

    bool is(const char *symbol) const;          // symbol or keyword, case-insensitive
    bool isKeyword() const;
    QString describe() const;                  // how messages name the token
};

// Splits one source text into tokens. Comments are skipped; "{$...}" comments come out as
// Directive tokens when directives are on, so the preprocessor sees them in place.
class Lexer
{
public:
    Lexer(const QString &source, int file, bool directives);
    // Throws LexError on a malformed token.
    Token next();

private:
    QChar peek(int ahead = 0) const;
    void advance();
    void skipBlanksAndComments(Token &directive, bool &gotDirective);
    Token readNumber();
    Token readString();
    Token readIdentifier();
    Token readSymbol();

    QString m_src;
    int m_at = 0;
    int m_file;
    int m_line = 1;
    int m_column = 1;
    bool m_directives;
};

struct LexError
{
    Position pos;
    QString text;
};

bool isKeyword(const QString &word);

}
