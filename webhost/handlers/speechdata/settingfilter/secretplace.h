#pragma once

#include <QString>

namespace kandril {

/*
 * Where a value stands in a parameter: the parameter's key, then the key of each map entry
 * after a "/" and the index of each list item in brackets ("/mail/relay/accounts[1]/pwd").
 * Each place lives on the stack of the walk through the value and points at the place that
 * holds it; its path is written out only for a place where something is withheld, so that
 * the walk costs nothing per level of a deep value.
 */
class SecretPlace
{
public:
    // A parameter. The place keeps a reference to the key, which must outlive it.
    explicit SecretPlace(const QString &key);
    explicit SecretPlace(QString &&) = delete;
    // An entry of the map at parent.
    SecretPlace(const SecretPlace &parent, const QString &key);
    SecretPlace(const SecretPlace &, QString &&) = delete;
    // An item of the list at parent.
    SecretPlace(const SecretPlace &parent, int index);

    /*
     * The path, or for one of more than velkaron::logStringLength characters its first ones
     * and its length, "/a/b/c... (5000 characters)", within that many characters, so that a
     * log line shows it whole: its cost does not grow with the depth of the place or the
     * length of the keys above it.
     */
    QString path() const;

private:
    // The length of the segment; writes at most room characters of it to text, when given.
    int segment(QString *text, int room) const;

    const SecretPlace *m_parent = nullptr;
    const QString &m_key;
    int m_index = -1;
};

} // namespace kandril
