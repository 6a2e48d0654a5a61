#pragma once

#include "pascal/Lexer.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace pascal {

// Feeds the parser tokens after the directives have been applied: {$DEFINE}, {$UNDEF},
// {$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF} and {$I file} / {$INCLUDE file}.
class Preprocessor
{
public:
    static constexpr int MaxIncludeDepth = 16;

    // files receives the name of every included file; a token's Position::file indexes it
    // (index 0 is the script itself and stays empty).
    Preprocessor(const QString &source, bool enabled, const QString &includeFolder,
                 std::vector<QString> &files);
    ~Preprocessor();

    // Throws LexError on a malformed token or directive.
    Token next();

private:
    struct Source;
    struct Condition
    {
        bool active;
        bool parentActive;
        bool sawElse;
        Position pos;
    };

    bool active() const { return m_conditions.empty() || m_conditions.back().active; }
    void apply(const Token &directive);
    void include(const Token &directive, const QString &name);

    bool m_enabled;
    std::vector<QString> &m_files;
    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<Condition> m_conditions;
    QSet<QString> m_defines;
};

}
