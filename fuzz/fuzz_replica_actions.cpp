// Replica::setActions on arbitrary action-list text.

#include "fuzzsupport.h"
#include "replica.h"

#include <QDebug>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Creates the application object once, before any input.
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Replica replica;
    // The whole input, decoded as UTF-8, is the action list.
    replica.setActions(velkaron::fuzz::text(data, size));
    // Only valid actions are kept.
    for (const Action &action : replica.actions()) {
        if (!action.isValid())
            __builtin_trap();
    }
    QString debugText;
    // Printing exercises each kept action's debug form; the text is thrown away.
    QDebug(&debugText) << replica;
    return 0;
}
