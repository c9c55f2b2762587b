// Replica::setUrl on arbitrary address text.

#include "fuzzsupport.h"
#include "replica.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Decoded as UTF-8, so invalid bytes become replacement characters.
    const QString text = velkaron::fuzz::text(data, size);
    Replica replica;
    replica.setUrl(text);
    // Blank or whitespace-only text must leave the address empty.
    if (text.trimmed().isEmpty() && !replica.url().isEmpty())
        __builtin_trap();
    const QString written = replica.url().toString();
    // The written address may keep no newline, tab or carriage return, whatever the input held.
    if (written.contains(QLatin1Char('\n')) || written.contains(QLatin1Char('\t'))
        || written.contains(QLatin1Char('\r')))
        __builtin_trap();
    return 0;
}
