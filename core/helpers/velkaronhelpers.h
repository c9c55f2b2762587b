#pragma once

#include "velkaron_export.h"

#include <QJsonDocument>
#include <QString>
#include <QVariant>

class QObject;

/*
 * Small functions the libraries share. Each runs on its caller's thread and keeps nothing
 * between calls. Their log messages go to the category "default" without a source location,
 * written through QDebug's string quoting.
 */
namespace velkaron {

// One info message holding the text, quoted, with the debug stream's escapes and its line
// separators escaped too: the text may hold what a visitor said or a page sent.
VELKARON_EXPORT void addLog(const QString &text);

// Compares a word with a pattern of the filtered-word list. Only the pattern's first and last
// characters can be wildcards: "~x~" matches words containing x, "x~" words beginning with
// x, "~x" words ending with x, each ignoring letter case; any other pattern matches only the
// identical word.
VELKARON_EXPORT bool compareWords(const QString &word, const QString &pattern);

// The character data of an HTML or XML fragment, with tags, comments and processing
// instructions removed and entities decoded. A fragment that is not well-formed XML keeps
// its text: from the first error on, tags are dropped and only the XML and numeric
// character references are decoded.
VELKARON_EXPORT QString removeHtmlTags(const QString &html);

// True when the text holds a control character (CR, LF, TAB, DEL, the C1 controls and the
// like). A text from outside that becomes part of a line for a console program, or of a name
// the robot looks up, must hold none: a line break would start a command of its own.
VELKARON_EXPORT bool hasControlCharacter(const QString &text);

// True when the value holds a number of one of the C++ kinds (integers of every width, float,
// double); a boolean, a character or a text of digits is none.
VELKARON_EXPORT bool isNumber(const QVariant &value);

// Runs the command with "/bin/bash -c" and returns its standard output up to the first NUL
// byte, trimmed. Waits up to 5000 ms without running the event loop, then kills the
// command's whole process group; standard error is never returned.
//
// The command is interpreted by the shell: outside input (names, texts, anything from a
// page, a replica or the database) must never reach it. Callers pass constants.
VELKARON_EXPORT QString exec(const QString &command);

// Reads and parses a JSON file into *document. False when the file cannot be opened (the
// document is untouched), when the text does not parse (the document becomes null) or when
// document is null.
VELKARON_EXPORT bool loadJson(const QString &path, QJsonDocument *document);

// Writes the document as compact JSON, creating the missing folders. The file is replaced
// only once the whole text is written: false when it cannot be created or written.
VELKARON_EXPORT bool saveJson(const QString &path, const QJsonDocument &document);

} // namespace velkaron

// Logs the object tree as debug lines "<level blanks>ClassName : objectName", parent before
// children, each generation four blanks further in.
VELKARON_EXPORT void dumpStructure(const QObject *object, int level);

// Russian Cyrillic letters to Latin ("Щука и Ёжик" gives "Shuka i Jozhik"); every other
// character is copied. The mapping cannot be reversed.
VELKARON_EXPORT QString transliterate(const QString &text);
