#include "icons.h"

QIcon LoadIcon(const char* name) { return QIcon(QString(":/icons/") + name); }
