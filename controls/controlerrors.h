#pragma once
// Errors the suite's controls raise to their callers.
#include "core/exception.h"

// An index outside a list of rows or pages.
class EArgumentOutOfRangeException : public Exception
{
public:
    EArgumentOutOfRangeException() : Exception(QStringLiteral("Argument out of range")) {}
};
