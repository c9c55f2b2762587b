#include "retdata.h"

/*
 * Registers the framework's value types when the library is loaded, so that a host may pass
 * an application's result through queued connections, also by signature text.
 */
static void registerApplicationMetaTypes()
{
    qRegisterMetaType<RetData>();
    qRegisterMetaType<RetData::FinishStatus>();
}
Q_CONSTRUCTOR_FUNCTION(registerApplicationMetaTypes)
