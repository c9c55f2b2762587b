#include "iusersdatabase.h"

// Only the constructor of the abstract visitor-database interface is defined here.
IUsersDatabase::IUsersDatabase(QObject *parent)
    : QObject(parent)
{ }
