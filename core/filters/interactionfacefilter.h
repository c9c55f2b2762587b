#pragma once

#include "interactionfilter.h"

/*
 * Judges the faces in view (a QVector<FaceInfoPtr>). Faces of type FaceInfo::NoFace, and
 * null entries, do not count. In mode All the filter passes when a face has come into view
 * where there was none. Recognized and Known pass nothing: what they are to select is not
 * settled.
 */
class VELKARON_EXPORT InteractionFaceFilter : public InteractionFilter
{
    Q_OBJECT

public:
    enum Filter {
        None = 0,
        All = 1,
        Recognized = 2,
        Known = 3,
    };
    Q_ENUM(Filter)

    explicit InteractionFaceFilter(const InteractionFaceFilter::Filter &filter);
    // Copies the reason and mode of `other`.
    explicit InteractionFaceFilter(const InteractionFaceFilter *other);

    InteractionFilter *clone() const override;
    bool check(const QVariant &previous, const QVariant &current) override;

    InteractionFaceFilter::Filter filter() const;
    void setFilter(const InteractionFaceFilter::Filter &filter);
};
