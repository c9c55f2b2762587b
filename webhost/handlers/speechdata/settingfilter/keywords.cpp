#include "keywords.h"

namespace kandril::keywords {

bool endsCredentialRun(QStringView key, KeyWord word, KeyWord previous, KeyWord beforePrevious)
{
    static const QLatin1String afterId[] {
        QLatin1String("rsa"), QLatin1String("dsa"), QLatin1String("ecdsa")};
    switch (word.size()) {
    case 1:
        return key.at(word.first) == QLatin1Char('1') && wordIs(key, previous, QLatin1String("ha"));
    case 3:
    case 5:
        if (key.at(word.first).isDigit()) {
            return wordIs(key, word, QLatin1String("25519"))
                && wordIs(key, previous, QLatin1String("ed"))
                && wordIs(key, beforePrevious, QLatin1String("id"));
        }
        return wordIs(key, previous, QLatin1String("id")) && isOneOf(key, word, afterId);
    default:
        return false;
    }
}

} // namespace kandril::keywords
