#pragma once

#include "promoviewerbase.h"

class QLabel;

// Says that a content cannot be shown: a warning glyph over a short text. The glyph label is
// named "lbl_picture" so that the host's style can give it the icon font.
class VELKARONWIDGETS_EXPORT ErrorViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit ErrorViewer(QWidget *parent = nullptr);
    ~ErrorViewer() override;

    void start() override;
    void stop() override;

private:
    QLabel *m_glyph;
    QLabel *m_text;
};
