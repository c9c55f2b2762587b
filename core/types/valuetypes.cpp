#include "valuetypes.h"

#include "action.h"
#include "animation.h"
#include "answer.h"
#include "faceinfo.h"
#include "facerect.h"
#include "facetrainstatus.h"
#include "id.h"
#include "led.h"
#include "question.h"
#include "replica.h"
#include "userdata.h"

#include <QList>
#include <QVector>

#include <cstdint>

namespace {

// The type under its declared name, and QVector<T> under the name Qt forms from it (which also
// registers the vector's conversion to QSequentialIterable).
template<typename T> void registerWithVector()
{
    qRegisterMetaType<T>();
    qRegisterMetaType<QVector<T>>();
}

} // namespace

void velkaron::registerValueTypes()
{
    registerWithVector<ID>();
    registerWithVector<Action>();
    qRegisterMetaType<QList<Action>>();
    registerWithVector<Replica>();
    registerWithVector<ReplicaPtr>();
    qRegisterMetaType<Replica::Type>();
    qRegisterMetaType<Animation>();
    registerWithVector<Answer>();
    registerWithVector<AnswerPtr>();
    registerWithVector<Question>();
    registerWithVector<FaceInfo>();
    registerWithVector<FaceInfoPtr>();
    registerWithVector<UserData>();
    registerWithVector<Led>();
    registerWithVector<FaceRect>();
    registerWithVector<FaceRectPtr>();
    registerWithVector<FaceTrainStatus>();

    // Signals declared with these names resolve to Qt's own types.
    qRegisterMetaType<std::uint8_t>("uint8_t");
    qRegisterMetaType<std::int8_t>("int8_t");
    qRegisterMetaType<std::uint16_t>("uint16_t");
}

namespace velkaron {
// Registration needs no call from the host: it runs when the library is loaded.
Q_CONSTRUCTOR_FUNCTION(registerValueTypes)
} // namespace velkaron
