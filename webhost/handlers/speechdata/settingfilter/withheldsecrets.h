#pragma once

#include <QStringList>

namespace kandril {

class SecretPlace;

/*
 * What was kept back from the page, by the path of each place (SecretPlace). The first
 * maximumNamed places are named; the others are only counted, so that a value with secrets in
 * thousands of places costs a bounded number of warnings.
 */
struct WithheldSecrets
{
    static constexpr int maximumNamed = 100;

    void addEntry(const SecretPlace &place);
    void addText(const SecretPlace &place);
    bool isEmpty() const { return entries.isEmpty() && texts.isEmpty() && unnamed == 0; }

    // Map entries left out, their keys naming secrets.
    QStringList entries;
    // Texts sent without the passwords in them.
    QStringList texts;
    // Places beyond the named ones.
    int unnamed = 0;

private:
    bool mayName() const;
};

} // namespace kandril
