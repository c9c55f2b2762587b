#pragma once

// Not part of the library's interface: the sale a page describes for the payment terminal.

#include <qtvelkaron/payment.h>

#include <QJsonObject>

#include <optional>

namespace kandril {

/*
 * The sale or refund of the page's object: "items", "customer_info", "info_before" and
 * "info_after", members of the lists taken in the order of their keys as text. A money
 * amount is never guessed: nothing is given when "items" is not an object or one of its
 * members is not an object; when an item lacks "price" or "quantity", or either is not a
 * number, is negative, or it or their product is 2^53/100 or more; or when "tax_type",
 * "alignment" or "text_wrap" is present and not a whole number from 0 to 255. Receipt lines
 * stay lenient: one that is not an object is left out, texts of another type are empty and
 * a QR flag that is no boolean is false. An empty "items" object is a sale of nothing.
 */
std::optional<payment::Sale> saleFromPage(const QJsonObject &object);

} // namespace kandril
