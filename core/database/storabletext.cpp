/*
 * Copies the text one UTF-16 unit at a time: NULs are dropped, whole surrogate pairs are kept and
 * lone surrogates are replaced, with each change counted.
 */
#include "storabletext.h"

namespace velkaron::database {

StorableText storableText(const QString &text)
{
    StorableText result;
    result.text.reserve(text.size());
    const int size = text.size();
    for (int at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        if (c.isNull()) {
            ++result.removedNuls;
        } else if (c.isHighSurrogate() && at + 1 < size && text.at(at + 1).isLowSurrogate()) {
            result.text += c;
            // Both units of the pair are copied, and the low unit is skipped by the loop.
            result.text += text.at(++at);
        } else if (c.isSurrogate()) {
            result.text += QChar(QChar::ReplacementCharacter);
            ++result.replacedUnits;
        } else {
            result.text += c;
        }
    }
    return result;
}

} // namespace velkaron::database
