// Action::load on arbitrary text, then every accessor and the debug text.

#include "action.h"
#include "fuzzsupport.h"

#include <QDebug>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = velkaron::fuzz::text(data, size);
    Action action(text);
    if (action.raw() != text.trimmed())
        __builtin_trap();
    if (!action.isValid() && !action.data().isEmpty())
        __builtin_trap();
    // Types 15 to 17 never remain after a parse.
    if (action.type() >= Action::MeetingAction && action.type() <= Action::DataCollectAction)
        __builtin_trap();
    QString debugText;
    QDebug(&debugText) << action;

    // Parsing again starts from scratch.
    const Action copy = action;
    action.load(QStringLiteral("sleep:1"));
    action.load(text);
    if (action.data() != copy.data() || action.type() != copy.type())
        __builtin_trap();
    return 0;
}
