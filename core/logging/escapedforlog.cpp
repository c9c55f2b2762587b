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
    Message, // any text the logger writes: only what would break its line is escaped
};

// The short form of a character escaped in raw text, or nothing.
QLatin1String shortEscape(ushort unit)
{
    switch (unit) {
    case '\\':
        return QLatin1String("\\\\");
    case '\n':
        return QLatin1String("\\n");
    case '\r':
        return QLatin1String("\\r");
    case '\t':
        return QLatin1String("\\t");
    default:
        return QLatin1String();
    }
}

bool hexDigits(QStringView text, int from, int count)
{
    if (from + count > text.size())
        return false;
    for (int at = from; at < from + count; ++at) {
        const ushort unit = text.at(at).unicode();
        const ushort lower = unit | 0x20;
        if (!(unit >= '0' && unit <= '9') && !(lower >= 'a' && lower <= 'f'))
            return false;
    }
    return true;
}

// The units of the escape that starts at a backslash of an escaped form: "\uXXXX",
// "\UXXXXXXXX", or the backslash and a printable ASCII character after it. 1 when none of
// those follows: what comes after is a character of its own, to be escaped if need be.
int formEscapeLength(QStringView form, int at)
{
    if (at + 1 == form.size())
        return 1;
    const ushort next = form.at(at + 1).unicode();
    if (next == 'u' && hexDigits(form, at + 2, 4))
        return 6;
    if (next == 'U' && hexDigits(form, at + 2, 8))
        return 10;
    return next >= 0x20 && next < 0x7f ? 2 : 1;
}

// Whether the character is written as an escape rather than as it is.
bool escapedIn(Input input, uint code)
{
    if (input == Input::Message)
        return code <= 0xFFFF && velkaron::escapedInLogMessage(char16_t(code));
    return hidden(code);
}

QString forLog(QStringView text, Input input, int maxSize = std::numeric_limits<int>::max(),
    int *taken = nullptr)
{
    QString result;
    result.reserve(int(qMin<qsizetype>(text.size(), maxSize)));
    int at = 0;
    for (; at < text.size(); ++at) {
        const QChar character = text.at(at);
        if (input == Input::EscapedForm && character == QLatin1Char('\\')) {
            // The form's escape, printable ASCII all of it, is kept whole.
            const int units = formEscapeLength(text, at);
            if (result.size() + units > maxSize)
                break;
            result.append(text.data() + at, units);
            at += units - 1;
            continue;
        }
        // A pair of surrogates is one character; a lone one is not printable.
        const bool pair = character.isHighSurrogate() && at + 1 < text.size()
            && text.at(at + 1).isLowSurrogate();
        const uint code
            = pair ? QChar::surrogateToUcs4(character, text.at(at + 1)) : character.unicode();
        const bool backslashKept = input == Input::EscapedForm
            || (input == Input::Message && character == QLatin1Char('\\'));
        const QLatin1String shortForm
            = backslashKept ? QLatin1String() : shortEscape(character.unicode());
        QString piece;
        if (shortForm.size() > 0) {
            piece = shortForm;
        } else if (!escapedIn(input, code)) {
            const int units = pair ? 2 : 1;
            if (result.size() + units > maxSize)
                break;
            result.append(text.data() + at, units);
            at += units - 1;
            continue;
        } else if (pair && input == Input::EscapedForm) {
            piece = escapedUnit(character.unicode()) + escapedUnit(text.at(at + 1).unicode());
        } else {
            piece = escaped(code);
        }
        if (result.size() + piece.size() > maxSize)
            break;
        result += piece;
        if (pair)
            ++at;
    }
    if (taken)
        *taken = at;
    return result;
}

} // namespace

QString velkaron::escapedForLog(const QString &text)
{
    return forLog(text, Input::Text);
}

QString velkaron::escapedFormForLog(QStringView form, int maxSize, int *taken)
{
    return forLog(form, Input::EscapedForm, maxSize, taken);
}

QString velkaron::escapedMessageForLog(QStringView text, int maxSize, int *taken)
{
    return forLog(text, Input::Message, maxSize, taken);
}
