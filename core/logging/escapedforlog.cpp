#include "escapedforlog.h"

namespace {

// Characters a log reader would not see as they are, or would take for a line break.
bool hidden(uint code)
{
    const QChar::Category category = QChar::category(code);
    return !QChar::isPrint(code) || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

QString escapedUnit(ushort unit)
{
    return QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
}

QString escaped(uint code)
{
    if (code > 0xFFFF)
        return QStringLiteral("\\U%1").arg(code, 8, 16, QLatin1Char('0'));
    return escapedUnit(ushort(code));
}

enum class Input {
    Text, // raw outside text
    EscapedForm, // every backslash already starts an escape
};

QString forLog(const QString &text, Input input)
{
    QString result;
    result.reserve(text.size());
    for (int at = 0; at < text.size(); ++at) {
        const QChar character = text.at(at);
        if (input == Input::Text) {
            switch (character.unicode()) {
            case '\\':
                result += QLatin1String("\\\\");
                continue;
            case '\n':
                result += QLatin1String("\\n");
                continue;
            case '\r':
                result += QLatin1String("\\r");
                continue;
            case '\t':
                result += QLatin1String("\\t");
                continue;
            default:
                break;
            }
        }
        // A pair of surrogates is one character; a lone one is not printable.
        const bool pair = character.isHighSurrogate() && at + 1 < text.size()
            && text.at(at + 1).isLowSurrogate();
        const uint code
            = pair ? QChar::surrogateToUcs4(character, text.at(at + 1)) : character.unicode();
        if (!hidden(code))
            result += pair ? text.mid(at, 2) : QString(character);
        else if (pair && input == Input::EscapedForm)
            result += escapedUnit(character.unicode()) + escapedUnit(text.at(at + 1).unicode());
        else
            result += escaped(code);
        if (pair)
            ++at;
    }
    return result;
}

} // namespace

QString velkaron::escapedForLog(const QString &text)
{
    return forLog(text, Input::Text);
}

QString velkaron::escapedFormForLog(const QString &form)
{
    return forLog(form, Input::EscapedForm);
}
