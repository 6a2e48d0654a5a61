/*
 * Turns script text into a stream of tokens from which the directives have been removed. next()
 * pulls from the top of a stack of sources and hands each directive to apply(), which updates the
 * condition stack or the set of defined symbols, or calls include() to push another source for the
 * next pull. Tokens of a skipped branch are still read, then dropped. Conditions and symbols are
 * shared by the script and its included files.
 */
#include "pascal/Preprocessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace pascal {

struct Preprocessor::Source
{
    Lexer lexer;
    QString folder;
};

Preprocessor::Preprocessor(const QString &source, bool enabled, const QString &includeFolder,
                           std::vector<QString> &files)
    : m_enabled(enabled), m_files(files)
{
    // Entry 0 is reserved for the script, so an index above 0 means an included file.
    m_files.assign(1, QString());
    const QString folder = includeFolder.isEmpty() ? QDir::currentPath() : includeFolder;
    m_sources.push_back(std::make_unique<Source>(Source{Lexer(source, 0, enabled), folder}));
}

// Defined here because destroying m_sources needs the complete Source, which the header only
// declares.
Preprocessor::~Preprocessor() = default;

Token Preprocessor::next()
{
    for (;;) {
        Token t = m_sources.back()->lexer.next();
        if (t.kind == TokenKind::End) {
            // The end of an included file is not passed on: its source is dropped and reading
            // resumes in the includer, just after the directive. Conditions are not checked here,
            // so one opened in an included file may be closed by its includer.
            if (m_sources.size() > 1) {
                m_sources.pop_back();
                continue;
            }
            // The error points at the directive that opened the innermost unclosed condition.
            if (!m_conditions.empty())
                throw LexError{m_conditions.back().pos, QStringLiteral("Missing {$ENDIF}")};
            return t;
        }
        if (t.kind == TokenKind::Directive) {
            apply(t);
            continue;
        }
        if (active())
            return t;
    }
}

namespace {

bool isCompilerSetting(const QString &word)
{
    static const QSet<QString> named = {
        QStringLiteral("APPTYPE"), QStringLiteral("MODE"), QStringLiteral("MODESWITCH"),
        QStringLiteral("LONGSTRINGS"), QStringLiteral("RANGECHECKS"), QStringLiteral("OVERFLOWCHECKS"),
        QStringLiteral("ASSERTIONS"), QStringLiteral("OPTIMIZATION"), QStringLiteral("WARNINGS"),
        QStringLiteral("HINTS"), QStringLiteral("NOTES"), QStringLiteral("WARN"), QStringLiteral("SCOPEDENUMS"),
        QStringLiteral("MINENUMSIZE"), QStringLiteral("ALIGN"), QStringLiteral("CODEPAGE"),
    };
    // A list passes only when each part is a setting: "H+,R-" does, "H+,FOO" does not.
    if (word.contains(QLatin1Char(','))) {
        const QStringList parts = word.split(QLatin1Char(','));
        return std::all_of(parts.cbegin(), parts.cend(), [](const QString &p) { return isCompilerSetting(p.trimmed()); });
    }
    // One letter and a sign: {$H+}, {$R-}, {$I-}...
    if (word.size() == 2 && word.at(0).isLetter() && (word.at(1) == QLatin1Char('+') || word.at(1) == QLatin1Char('-')))
        return true;
    return named.contains(word);
}

}

void Preprocessor::apply(const Token &directive)
{
    const QString body = directive.text;
    const int space = body.indexOf(QRegularExpression(QStringLiteral("\\s")));
    // For "define Foo bar" this gives the word DEFINE, the argument "Foo bar" and the symbol FOO.
    // Upper case on both storing and lookup makes symbols case-insensitive.
    const QString word = (space < 0 ? body : body.left(space)).toUpper();
    const QString arg = space < 0 ? QString() : body.mid(space + 1).trimmed();
    const QString symbol = arg.section(QLatin1Char(' '), 0, 0).toUpper();

    if (word == QLatin1String("IFDEF") || word == QLatin1String("IFNDEF")) {
        // Conditions are pushed even inside a skipped branch, so that each nested {$ENDIF} pops
        // its own entry and not an outer one.
        const bool defined = m_defines.contains(symbol);
        const bool parent = active();
        m_conditions.push_back({parent && (word == QLatin1String("IFDEF") ? defined : !defined),
                                parent, false, directive.pos});
    } else if (word == QLatin1String("ELSE")) {
        if (m_conditions.empty() || m_conditions.back().sawElse)
            throw LexError{directive.pos, QStringLiteral("Misplaced {$ELSE}")};
        Condition &c = m_conditions.back();
        c.sawElse = true;
        // With FOO undefined, {$IFDEF FOO} starts inactive and {$ELSE} makes it active. Under a
        // skipped parent both halves stay inactive.
        c.active = c.parentActive && !c.active;
    } else if (word == QLatin1String("ENDIF")) {
        if (m_conditions.empty())
            throw LexError{directive.pos, QStringLiteral("Misplaced {$ENDIF}")};
        m_conditions.pop_back();
    } else if (!active()) {
        // From here on directives count only in active text, so a skipped branch may even hold
        // unknown ones.
        return;
    } else if (word == QLatin1String("DEFINE")) {
        m_defines.insert(symbol);
    } else if (word == QLatin1String("UNDEF")) {
        // {$I+} does not match the include case below, because its word is "I+"; it is accepted as
        // a compiler setting instead.
        m_defines.remove(symbol);
    } else if (word == QLatin1String("I") || word == QLatin1String("INCLUDE")) {
        QString name = arg;
        if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2);
        include(directive, name);
    } else if (isCompilerSetting(word)) {
        // Settings of a native compiler ({$APPTYPE CONSOLE}, {$H+}, {$R+}, {$mode delphi}...)
        // mean nothing to the engine: texts are always long, indexes always checked.
        return;
    } else {
        throw LexError{directive.pos, QStringLiteral("Unknown directive '%1'").arg(word)};
    }
}

void Preprocessor::include(const Token &directive, const QString &name)
{
    if (name.isEmpty())
        throw LexError{directive.pos, QStringLiteral("Include file name expected")};
    // The stack also holds the script, so 16 nested files are accepted and the 17th is refused.
    // This also ends a file that includes itself.
    if (int(m_sources.size()) > MaxIncludeDepth)
        throw LexError{directive.pos,
                       QStringLiteral("Include files nested more than %1 deep").arg(MaxIncludeDepth)};
    // A relative name is resolved against the folder of the source holding the directive; an
    // absolute one is used as it is.
    const QString path = QDir(m_sources.back()->folder).absoluteFilePath(name);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw LexError{directive.pos, QStringLiteral("Cannot open include file '%1'").arg(name)};
    const QString text = QString::fromUtf8(file.readAll());
    // Each inclusion adds an entry, even for a file already listed, and the new lexer is given
    // that entry's index.
    m_files.push_back(name);
    const int index = int(m_files.size()) - 1;
    m_sources.push_back(std::make_unique<Source>(
        Source{Lexer(text, index, m_enabled), QFileInfo(path).absolutePath()}));
}

}
