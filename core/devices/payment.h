#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

/*
 * What travels to the card-payment terminal. Plain structures copied by value; the numbers
 * (state, tax type, alignment, wrapping) are the terminal's own and pass through unchanged.
 */
namespace payment {

enum class State : qint32 {};

// One information line of the receipt.
struct InfoItem
{
    QString text;
    bool isQR = false; // print the text as a QR code
    quint8 alignment = 0;
    quint8 textWrap = 0;
};

// One sold item.
struct SaleItem
{
    QString name;
    double price = 0;
    double quantity = 0;
    quint8 taxType = 0;
};

struct Sale
{
    QString customerInfo;
    QList<payment::InfoItem> infoBefore; // printed before the items
    QList<payment::InfoItem> infoAfter; // printed after the items
    QList<payment::SaleItem> items;
};

} // namespace payment

Q_DECLARE_METATYPE(payment::State)
Q_DECLARE_METATYPE(payment::Sale)
