/*
 * Forwards the page's language choice to the plugin. handle logs each message, takes the plugin
 * from livePlugin and emits the language signal only when the plugin is alive and the "language"
 * key is present.
 */
#include "languagehandler.h"
#include "languagehandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"

namespace kandril {

LanguageHandler::LanguageHandler(PluginInterface *plugin)
    : LanguageHandler(*new LanguageHandlerPrivate)
{
    Q_D(LanguageHandler);
    d->plugin = plugin;
}

LanguageHandler::LanguageHandler(LanguageHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

LanguageHandler::~LanguageHandler() = default;

QString LanguageHandler::topic() const
{
    return constants::SET_LANGUAGE;
}

void LanguageHandler::handle(Message message)
{
    Q_D(LanguageHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("LanguageHandler", message);
    PluginInterface *plugin = livePlugin(d->plugin, "LanguageHandler");
    // The key's presence decides; a non-text value goes out as whatever toString yields, possibly
    // empty.
    if (plugin && message.attributes().contains(QStringLiteral("language")))
        emit plugin->signalLanguage(
            message.attributes().value(QStringLiteral("language")).toString());
}

} // namespace kandril
