/*
 * Counts the faces in the previous and the current observation and passes in mode All only on the
 * step from none to some. The mode lives in the private part made by the base constructor and is
 * read back through the base's d_func().
 */
#include "interactionfacefilter.h"
#include "interactionfilter_p.h"

#include "faceinfo.h"

namespace {

int countFaces(const QVector<FaceInfoPtr> &faces)
{
    int count = 0;
    for (const FaceInfoPtr &face : faces) {
        if (face && face->type() != FaceInfo::NoFace)
            ++count;
    }
    return count;
}

} // namespace

// The base's default constructor makes the private part that setFilter() writes into.
InteractionFaceFilter::InteractionFaceFilter(const InteractionFaceFilter::Filter &filter)
{
    reason = Interaction::HumanFace;
    setFilter(filter);
}

// The delegated constructor sets reason to HumanFace, so the source's reason is copied afterwards;
// a null source gives mode None.
InteractionFaceFilter::InteractionFaceFilter(const InteractionFaceFilter *other)
    : InteractionFaceFilter(other ? other->filter() : None)
{
    if (other)
        reason = other->reason;
}

InteractionFilter *InteractionFaceFilter::clone() const
{
    return new InteractionFaceFilter(this);
}

bool InteractionFaceFilter::check(const QVariant &previous, const QVariant &current)
{
    if (filter() != All)
        return false;
    using velkaron::filters::observation;
    // Example: previous [NoFace] counts 0 and current [face, null] counts 1, so the change passes;
    // one face becoming two does not.
    return countFaces(observation<QVector<FaceInfoPtr>>(previous)) == 0
        && countFaces(observation<QVector<FaceInfoPtr>>(current)) > 0;
}

InteractionFaceFilter::Filter InteractionFaceFilter::filter() const
{
    return Filter(d_func()->filter);
}

void InteractionFaceFilter::setFilter(const InteractionFaceFilter::Filter &filter)
{
    d_func()->filter = filter;
}
