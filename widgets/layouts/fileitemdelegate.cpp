/*
 * Paints list rows through QStyledItemDelegate from one shared preparation of the style option.
 * initStyleOption lays each row out right to left, and both paint and editorEvent start from it,
 * so hit testing matches the drawing. paint then swaps the row's decoration for a pixmap from
 * FileItemDelegatePrivate::decoration. That method keeps colour and glyph pixmaps in process-wide
 * caches, which are emptied when the application shuts down.
 */
#include "fileitemdelegate.h"
#include "fileitemdelegate_p.h"

#include "glyphpainting.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMap>
#include <QPainter>

namespace {

using PixmapCache = QMap<QPair<int, int>, QPixmap>;

// Emptied when the application goes away: pixmaps must not outlive the GUI application.
struct DecorationCaches
{
    PixmapCache colours;
    PixmapCache glyphs;
};

DecorationCaches &decorationCaches()
{
    // Created once on first use and never deleted. The post routine runs when the application
    // object is destroyed and empties both maps.
    static DecorationCaches *caches = [] {
        auto *created = new DecorationCaches;
        qAddPostRoutine([] {
            decorationCaches().colours.clear();
            decorationCaches().glyphs.clear();
        });
        return created;
    }();
    return *caches;
}

QPixmap &cachedPixmap(PixmapCache &cache, const QSize &size)
{
    // There is one entry per width and height pair. A size seen for the first time gets a new,
    // unpainted pixmap that the caller must fill.
    auto found = cache.find(qMakePair(size.width(), size.height()));
    if (found == cache.end())
        found = cache.insert(qMakePair(size.width(), size.height()), QPixmap(size));
    return *found;
}

QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

} // namespace

FileItemDelegate::FileItemDelegate(QObject *parent)
    : FileItemDelegate(*new FileItemDelegatePrivate, parent)
{ }

FileItemDelegate::FileItemDelegate(FileItemDelegatePrivate &dd, QObject *parent)
    : QStyledItemDelegate(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

FileItemDelegate::~FileItemDelegate() = default;

void FileItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Laid out right to left, the check indicator sits at the row's right end; the
    // alignment and decoration side are mirrored back so that text and decoration keep the
    // locale's reading side.
    option->direction = Qt::RightToLeft;
    if (option->locale.textDirection() == Qt::RightToLeft) {
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option->decorationPosition = QStyleOptionViewItem::Left;
    } else {
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        option->decorationPosition = QStyleOptionViewItem::Right;
    }
    // Called after the settings above, so model roles such as TextAlignmentRole take precedence
    // where they are set.
    QStyledItemDelegate::initStyleOption(option, index);
}

void FileItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem filled(option);
    initStyleOption(&filled, index);
    const QVariant value = index.data(Qt::DecorationRole);
    // Rows without a decoration value are painted as the base class prepared them.
    if (value.isValid())
        filled.icon = QIcon(FileItemDelegatePrivate::decoration(filled, value));
    QStyledItemDelegate::paint(painter, filled, index);
}

bool FileItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem filled(option);
    initStyleOption(&filled, index);
    return QStyledItemDelegate::editorEvent(event, model, filled, index);
}

QPixmap FileItemDelegatePrivate::decoration(
    const QStyleOptionViewItem &option, const QVariant &value)
{
    const QSize size = option.decorationSize;
    // A zero or negative decoration size gives colours and glyphs a null pixmap instead of a cache
    // entry.
    const bool drawable = size.width() > 0 && size.height() > 0;
    switch (value.userType()) {
    case QMetaType::QColor: {
        if (!drawable)
            return QPixmap();
        QPixmap &pixmap = cachedPixmap(decorationCaches().colours, size);
        // Every row of this size shares the cached pixmap, so it is refilled on each call with
        // this row's colour.
        pixmap.fill(value.value<QColor>());
        return pixmap;
    }
    case QMetaType::QIcon: {
        // Disabled rows use the disabled mode whatever their selection. State_Open chooses the
        // icon's On state.
        QIcon::Mode mode = QIcon::Disabled;
        if (option.state & QStyle::State_Enabled)
            mode = (option.state & QStyle::State_Selected) ? QIcon::Selected : QIcon::Normal;
        const QIcon::State state = (option.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        return value.value<QIcon>().pixmap(size, mode, state);
    }
    case QMetaType::QString: {
        if (!drawable)
            return QPixmap();
        QPixmap &pixmap = cachedPixmap(decorationCaches().glyphs, size);
        velkaron::paintGlyph(pixmap, value.toString(),
            option.palette.brush(colourGroup(option), QPalette::Text).color(),
            velkaron::glyphFont(qMax(1, int(size.height() * 0.7))));
        return pixmap;
    }
    default:
        // A QPixmap, or anything QVariant converts to one. Other types give a null pixmap, and so
        // no icon.
        return value.value<QPixmap>();
    }
}
