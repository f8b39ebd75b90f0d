#pragma once
// A test's child process with a shim loaded ahead of the C library (LD_PRELOAD), after the
// AddressSanitizer runtime this process loaded, which must come first among the libraries a process
// loads.
#include <QProcessEnvironment>
#include <QString>

void preloadShim(QProcessEnvironment& env, const QString& shim);
