/*
 * Splits Pascal source into tokens on demand, one per call of next(). Each call first skips blanks
 * and comments, then picks a reader by the first character left; the readers share one cursor,
 * which moves only through advance() so that line and column stay in step with it. Keywords come
 * out as plain identifiers and are told apart later by the Token methods. Malformed input throws
 * LexError with the position where the offending piece began.
 */
#include "pascal/Lexer.h"

#include <QSet>

namespace pascal {

namespace {

const QSet<QString> &keywords()
{
    // Entries must be in lower case, since isKeyword() lowers the word before looking it up.
    static const QSet<QString> words = {
        "and", "array", "begin", "break", "case", "const", "continue", "div", "do", "downto",
        "else", "end", "except", "exit", "finally", "for", "function", "if", "in", "mod", "not",
        "of", "or", "packed", "procedure", "program", "raise", "record", "repeat", "set", "shl",
        "shr", "then", "to", "try", "type", "until", "uses", "var", "while", "xor", "out", "with",
        "class", "nil", "is",
    };
    return words;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}

bool isKeyword(const QString &word)
{
    return keywords().contains(word.toLower());
}

// Matches without regard to case, but an identifier matches only if it is a keyword: is("begin")
// accepts BEGIN, while is("foo") is false even for an identifier foo. A string literal never
// matches, whatever its text.
bool Token::is(const char *symbol) const
{
    return (kind == TokenKind::Symbol || kind == TokenKind::Identifier)
        && text.compare(QLatin1String(symbol), Qt::CaseInsensitive) == 0
        && (kind == TokenKind::Symbol || isKeyword());
}

bool Token::isKeyword() const
{
    return kind == TokenKind::Identifier && pascal::isKeyword(text);
}

QString Token::describe() const
{
    switch (kind) {
    case TokenKind::End:
        return QStringLiteral("end of file");
    case TokenKind::String:
        // Doubles inner quotes again, undoing what readString() collapsed, so it's is shown as
        // 'it''s'.
        return QStringLiteral("'") + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
}

Lexer::Lexer(const QString &source, int file, bool directives)
    : m_src(source), m_file(file), m_directives(directives)
{
}

// Yields a null QChar past the end, so callers can look ahead without a bounds check and use
// isNull() as the end test.
QChar Lexer::peek(int ahead) const
{
    const int i = m_at + ahead;
    return i < m_src.size() ? m_src.at(i) : QChar();
}

void Lexer::advance()
{
    // At the end this does nothing, so the cursor never passes the size of the source.
    if (m_at >= m_src.size())
        return;
    if (m_src.at(m_at) == QLatin1Char('\n')) {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    ++m_at;
}

// Returns at the end of the source, at the first character of a token, or just after a directive.
// gotDirective is written only in the last case, so the caller must set it to false beforehand.
void Lexer::skipBlanksAndComments(Token &directive, bool &gotDirective)
{
    for (;;) {
        const QChar c = peek();
        if (c.isNull())
            return;
        if (c.isSpace()) {
            advance();
            continue;
        }
        // Kept from before the comment is consumed, so an unterminated one is reported where it
        // opens, not at the end of the source.
        const Position start{m_file, m_line, m_column};
        if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
            while (!peek().isNull() && peek() != QLatin1Char('\n'))
                advance();
            continue;
        }
        if (c == QLatin1Char('{')) {
            // Only the brace form can be a directive; with m_directives off it is skipped like any
            // other comment.
            const bool isDirective = m_directives && peek(1) == QLatin1Char('$');
            advance();
            const int bodyStart = m_at;
            while (!peek().isNull() && peek() != QLatin1Char('}'))
                advance();
            if (peek().isNull())
                throw LexError{start, QStringLiteral("Unterminated comment")};
            const QString body = m_src.mid(bodyStart, m_at - bodyStart);
            advance();
            if (isDirective) {
                directive.kind = TokenKind::Directive;
                // The body still starts with the dollar sign, which mid(1) drops: {$ifdef A }
                // gives "ifdef A".
                directive.text = body.mid(1).trimmed();
                directive.pos = start;
                gotDirective = true;
                return;
            }
            continue;
        }
        if (c == QLatin1Char('(') && peek(1) == QLatin1Char('*')) {
            // Both opening characters are consumed before the search, so the star in (*) cannot
            // also serve as the closing one. Comments do not nest: the first closing mark ends
            // them.
            advance();
            advance();
            while (!peek().isNull() && !(peek() == QLatin1Char('*') && peek(1) == QLatin1Char(')')))
                advance();
            if (peek().isNull())
                throw LexError{start, QStringLiteral("Unterminated comment")};
            advance();
            advance();
            continue;
        }
        return;
    }
}

Token Lexer::next()
{
    Token directive;
    bool gotDirective = false;
    skipBlanksAndComments(directive, gotDirective);
    if (gotDirective)
        return directive;

    const QChar c = peek();
    // The cursor stays put here, so further calls return End again.
    if (c.isNull()) {
        Token t;
        t.kind = TokenKind::End;
        t.pos = {m_file, m_line, m_column};
        return t;
    }
    // A dollar sign starts a number only when a hex digit follows; otherwise it reaches
    // readSymbol(), which rejects it.
    if (c.isDigit() || (c == QLatin1Char('$') && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(peek(1))))
        return readNumber();
    if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
        return readString();
    if (isIdentStart(c))
        return readIdentifier();
    return readSymbol();
}

Token Lexer::readNumber()
{
    Token t;
    t.pos = {m_file, m_line, m_column};
    const int start = m_at;
    bool ok = false;
    if (peek() == QLatin1Char('$')) {
        advance();
        const int digits = m_at;
        while (QString(QStringLiteral("0123456789abcdefABCDEF")).contains(peek()) && !peek().isNull())
            advance();
        t.kind = TokenKind::Integer;
        t.text = m_src.mid(start, m_at - start);
        // Read as unsigned and then cast, so all 64 bits can be written: $FFFFFFFFFFFFFFFF becomes
        // -1. A value needing more than 64 bits clears ok.
        t.integer = int64_t(m_src.mid(digits, m_at - digits).toULongLong(&ok, 16));
        if (!ok)
            throw LexError{t.pos, QStringLiteral("Integer constant too large: %1").arg(t.text)};
        return t;
    }
    while (peek().isDigit())
        advance();
    bool isFloat = false;
    // The digit after the point is required so that 1..10 reads as 1, the symbol .. and 10.
    if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
        isFloat = true;
        advance();
        while (peek().isDigit())
            advance();
    }
    // Looks ahead for a digit, after an optional sign, before taking the exponent; in 2ex the
    // number is 2 and ex is left for the next token.
    if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
        && (peek(1).isDigit() || ((peek(1) == QLatin1Char('-') || peek(1) == QLatin1Char('+')) && peek(2).isDigit()))) {
        isFloat = true;
        advance();
        // The second step takes the sign or the first exponent digit, whichever is there.
        advance();
        while (peek().isDigit())
            advance();
    }
    t.text = m_src.mid(start, m_at - start);
    if (isFloat) {
        t.kind = TokenKind::Float;
        t.floating = t.text.toDouble(&ok);
    } else {
        t.kind = TokenKind::Integer;
        t.integer = t.text.toLongLong(&ok);
    }
    if (!ok)
        throw LexError{t.pos, QStringLiteral("Invalid number: %1").arg(t.text)};
    return t;
}

// A run of quoted pieces and #n characters is one literal: 'a'#13#10'b'.
Token Lexer::readString()
{
    Token t;
    t.kind = TokenKind::String;
    t.pos = {m_file, m_line, m_column};
    for (;;) {
        if (peek() == QLatin1Char('\'')) {
            const Position start{m_file, m_line, m_column};
            advance();
            for (;;) {
                const QChar c = peek();
                if (c.isNull() || c == QLatin1Char('\n'))
                    throw LexError{start, QStringLiteral("Unterminated string")};
                advance();
                if (c == QLatin1Char('\'')) {
                    // A quote followed by another stands for one quote in the text: the second is
                    // skipped and c, the first, is appended. Any other quote closes this piece.
                    if (peek() != QLatin1Char('\''))
                        break;
                    advance();
                }
                t.text += c;
            }
        } else if (peek() == QLatin1Char('#')) {
            const Position start{m_file, m_line, m_column};
            advance();
            const bool hex = peek() == QLatin1Char('$');
            if (hex)
                advance();
            const int digits = m_at;
            while (hex ? QString(QStringLiteral("0123456789abcdefABCDEF")).contains(peek()) && !peek().isNull()
                       : peek().isDigit())
                advance();
            bool ok = false;
            const uint code = m_src.mid(digits, m_at - digits).toUInt(&ok, hex ? 16 : 10);
            // The code must fit one UTF-16 unit. A # with no digits fails here too, because
            // converting an empty string leaves ok false.
            if (!ok || code > 0xFFFF)
                throw LexError{start, QStringLiteral("Invalid character code")};
            t.text += QChar(ushort(code));
        } else {
            // Anything but a quote or # ends the literal, even a blank, so 'a' 'b' gives two
            // tokens.
            return t;
        }
    }
}

Token Lexer::readIdentifier()
{
    Token t;
    t.kind = TokenKind::Identifier;
    t.pos = {m_file, m_line, m_column};
    const int start = m_at;
    while (isIdentPart(peek()))
        advance();
    t.text = m_src.mid(start, m_at - start);
    return t;
}

Token Lexer::readSymbol()
{
    Token t;
    t.kind = TokenKind::Symbol;
    t.pos = {m_file, m_line, m_column};
    // Tried before the single characters, or := would come out as : and = separately.
    static const char *twoChar[] = {":=", "<=", ">=", "<>", ".."};
    for (const char *s : twoChar) {
        if (peek() == QLatin1Char(s[0]) && peek(1) == QLatin1Char(s[1])) {
            advance();
            advance();
            t.text = QString::fromLatin1(s);
            return t;
        }
    }
    const QChar c = peek();
    if (QString(QStringLiteral("+-*/=<>()[].,;:^@")).contains(c)) {
        advance();
        t.text = c;
        return t;
    }
    throw LexError{t.pos, QStringLiteral("Illegal character '%1'").arg(c)};
}

}
