/*
 * Turns the page's JSON description of a sale into a payment::Sale. saleFromPage() reads the items
 * through saleItem() and the receipt lines through infoItems(), and members() visits each list in
 * sorted key order. Money fields are strict, and any bad one voids the whole sale. Receipt lines
 * fail it only through a bad byte field.
 */
#include "pagesale.h"

#include "pagevalues.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kandril {

namespace {

// Amounts and their product stay below 2^53 hundredths, so that kopecks stay exact.
constexpr double amountLimit = 9007199254740992.0 / 100;

bool isAmount(double value)
{
    // NaN, infinities and negatives fail, as does anything from 2^53/100 (about 9.0e13) up; zero
    // passes.
    return std::isfinite(value) && value >= 0 && value < amountLimit;
}

// A field of one byte: 0 when absent, nothing when present and not a whole number 0..255.
std::optional<quint8> byteField(const QJsonObject &object, const QString &key)
{
    // Only a missing key counts as 0: a present null or string fails the isDouble() test below.
    if (!object.contains(key))
        return quint8(0);
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // The double goes through the QVariant overload of wholeNumber() with inclusive bounds, so 1.5
    // and 256 fail and 3.0 gives 3.
    const std::optional<qint64> number = wholeNumber(value.toDouble(), 0, 255);
    if (!number)
        return std::nullopt;
    return quint8(*number);
}

QString text(const QJsonObject &object, const QString &key)
{
    // A missing key or a value that is not a string gives an empty text rather than a failure.
    return object.value(key).toString();
}

// The members of the object in the order of their keys as text.
QList<QJsonValue> members(const QJsonObject &object)
{
    QStringList keys = object.keys();
    // QString ordering compares character codes, not numbers, so the keys "1", "10" and "2" come
    // out in that order.
    std::sort(keys.begin(), keys.end());
    QList<QJsonValue> values;
    for (const QString &key : qAsConst(keys))
        values << object.value(key);
    return values;
}

std::optional<payment::SaleItem> saleItem(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue price = object.value(QStringLiteral("price"));
    const QJsonValue quantity = object.value(QStringLiteral("quantity"));
    const std::optional<quint8> taxType = byteField(object, QStringLiteral("tax_type"));
    // The product is checked as well: a price of 1e12 and a quantity of 100 each pass, but their
    // product of 1e14 is over the limit, so the item is refused.
    if (!price.isDouble() || !quantity.isDouble() || !taxType || !isAmount(price.toDouble())
        || !isAmount(quantity.toDouble()) || !isAmount(price.toDouble() * quantity.toDouble()))
        return std::nullopt;
    payment::SaleItem item;
    item.name = text(object, QStringLiteral("name"));
    item.price = price.toDouble();
    item.quantity = quantity.toDouble();
    item.taxType = *taxType;
    return item;
}

// The receipt lines of the member; false when one of them has a bad number.
bool infoItems(const QJsonObject &sale, const QString &key, QList<payment::InfoItem> *items)
{
    // A missing member, or one that is not an object, becomes an empty object and gives no lines
    // at all.
    for (const QJsonValue &value : members(sale.value(key).toObject())) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const std::optional<quint8> alignment = byteField(object, QStringLiteral("alignment"));
        const std::optional<quint8> textWrap = byteField(object, QStringLiteral("text_wrap"));
        if (!alignment || !textWrap)
            return false;
        payment::InfoItem item;
        item.text = text(object, QStringLiteral("text"));
        item.isQR = object.value(QStringLiteral("is_QR")).toBool(false);
        item.alignment = *alignment;
        item.textWrap = *textWrap;
        items->append(item);
    }
    return true;
}

} // namespace

std::optional<payment::Sale> saleFromPage(const QJsonObject &object)
{
    const QJsonValue items = object.value(QStringLiteral("items"));
    // A missing "items" key fails here, while an empty object goes on to become a sale of nothing.
    if (!items.isObject())
        return std::nullopt;
    payment::Sale sale;
    for (const QJsonValue &value : members(items.toObject())) {
        const std::optional<payment::SaleItem> item = saleItem(value);
        if (!item)
            return std::nullopt;
        sale.items.append(*item);
    }
    sale.customerInfo = text(object, QStringLiteral("customer_info"));
    // Lines are appended as they are read, so info_before may already be filled when info_after
    // fails, but the whole sale is dropped then.
    if (!infoItems(object, QStringLiteral("info_before"), &sale.infoBefore)
        || !infoItems(object, QStringLiteral("info_after"), &sale.infoAfter))
        return std::nullopt;
    return sale;
}

} // namespace kandril
