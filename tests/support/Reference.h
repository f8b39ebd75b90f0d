#pragma once
// Expected outputs kept as reference files beside the tests (tests/<folder>/data/), compared line
// by line. A difference is shown as a diff of the lines; a missing reference fails and is never
// written by the test: it is made by hand from output that was checked.
#include <QString>
#include <gtest/gtest.h>

// tests/<folder>/data/<name> for the folder of the test file `testFile` (pass __FILE__).
QString referencePath(const char* testFile, const QString& name);

// Success when `actual` equals the file's text (line ends compared as "\n").
::testing::AssertionResult matchesReference(const QString& actual, const QString& path);

// The lines of the two texts as a diff: "  " kept, "- " only expected, "+ " only actual.
QString lineDiff(const QString& expected, const QString& actual);
