#pragma once

#include "iinteractionservice.h"

// The interaction service as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT InteractionServiceProxy : public IInteractionService
{
    Q_OBJECT

public:
    explicit InteractionServiceProxy(QObject *parent = nullptr);

signals:
    IInteractionService::State state() const override;
    int timeout() const override;
    void setTimeout(const int &value) override;
    QList<InteractionFilter *> filters(const Interaction::Filter &type) const override;
    void addFilter(const Interaction::Filter &type, InteractionFilter *filter) override;
    void resetAllFilters(const Interaction::Filter &type) override;
    void check(const Interaction::Reason &type, const QVariant &data) override;
    void update() override;
    void finish() override;
};
