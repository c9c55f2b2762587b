/*
 * Out-of-line constructor and destructor of the abstract handler; the parent goes to QObject.
 */
#include "questionhandler.h"

QuestionHandler::QuestionHandler(QObject *parent)
    : QObject(parent)
{ }

QuestionHandler::~QuestionHandler() = default;
