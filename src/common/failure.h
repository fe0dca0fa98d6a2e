#pragma once

#include <QString>

#include <exception>

// Failures that end a step quietly for the user still leave a line in the program's log.
namespace failure {

// The failure's own text: what() of a standard exception, else "unknown failure".
QString describe(const std::exception_ptr &failure);

// Logs "{where}: {description}" as a Qt warning.
void log(const char *where, const std::exception_ptr &failure = std::current_exception());

} // namespace failure
