/*
 * Answers parameter requests from two sources: the robot parameters, read into m_system at
 * construction and again on reload(), and the default values of the requesting application's
 * model, fetched through the manager on each request. Single names are looked up directly; groups
 * gather one section's keys with the section prefix taken off.
 */
#include "parameteranswers.h"
#include "parameterrequest.h"

namespace host {

namespace {
const QString systemParameters = QStringLiteral("system");
}

ParameterAnswers::ParameterAnswers(IApplicationManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    reload();
    // The returned QVariant reaches the emitter only because the slot runs directly in the
    // emitting thread.
    connect(manager, &IApplicationManager::parameter, this, &ParameterAnswers::answer,
        Qt::DirectConnection);
}

bool ParameterAnswers::reload()
{
    return m_system.load(systemParameters);
}

QMap<QString, QVariant> ParameterAnswers::parametersOf(const QString &systemName) const
{
    // A manager that no longer exists leaves the QPointer null, and application requests then
    // answer invalid values.
    if (!m_manager)
        return {};
    const QSharedPointer<IApplication> application = m_manager->application(systemName);
    const IApplicationConfigModelPtr model = application ? application->model() : nullptr;
    return model ? model->defaultValues() : QMap<QString, QVariant>();
}

QVariantMap ParameterAnswers::group(
    const QMap<QString, QVariant> &parameters, const QString &section)
{
    QVariantMap result;
    // Section "email" gives prefix "/email/", so "/email/host" becomes "host", while
    // "/emailx/host" and "/other/host" are left out.
    const QString prefix = QStringLiteral("/%1/").arg(section);
    for (auto parameter = parameters.constBegin(); parameter != parameters.constEnd();
         ++parameter) {
        if (parameter.key().startsWith(prefix))
            result.insert(parameter.key().mid(prefix.size()), parameter.value());
    }
    return result;
}

QVariant ParameterAnswers::answer(const ParameterRequest &request) const
{
    switch (request.type()) {
    case ParameterType::SysParameter:
        return m_system.defaultValues().value(request.name());
    case ParameterType::AppParameter:
        return parametersOf(request.appName()).value(request.name());
    case ParameterType::EmailParameters:
        return group(m_system.defaultValues(), QStringLiteral("email"));
    case ParameterType::SysParameterGroup:
        return group(m_system.defaultValues(), request.name());
    case ParameterType::AppParameterGroup:
        return group(parametersOf(request.appName()), request.name());
    }
    return {};
}

} // namespace host
