/*
 * Checks test output against reference files. referencePath places a name under data/ beside the
 * test source. matchesReference reads that file, turns its CRLF into LF and compares the texts. On
 * a mismatch it reports lineDiff, a line diff built from the longest common subsequence of lines.
 */
#include "Reference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <vector>

QString referencePath(const char* testFile, const QString& name) {
    // A testFile of "tests/x/T.cpp" with name "a.txt" gives "tests/x/data/a.txt".
    return QFileInfo(QString::fromUtf8(testFile)).dir().filePath(QStringLiteral("data/") + name);
}

QString lineDiff(const QString& expected, const QString& actual) {
    // A text ending in "\n" splits with a trailing empty line, which is compared like any other
    // line.
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = actual.split(QLatin1Char('\n'));
    const size_t n = static_cast<size_t>(a.size()), m = static_cast<size_t>(b.size());
    // Longest common subsequence of lines, filled from the end.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // common[i][j] holds the common length of a[i..] and b[j..]. Row n and column m stay 0, and
    // the table takes (n+1)(m+1) ints.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = a[static_cast<qsizetype>(i)] == b[static_cast<qsizetype>(j)]
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    QString out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[static_cast<qsizetype>(i)] == b[static_cast<qsizetype>(j)]) {
            out += QStringLiteral("  ") + a[static_cast<qsizetype>(i++)] + QLatin1Char('\n');
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            out += QStringLiteral("- ") + a[static_cast<qsizetype>(i++)] + QLatin1Char('\n');
        } else {
            out += QStringLiteral("+ ") + b[static_cast<qsizetype>(j++)] + QLatin1Char('\n');
        }
    }
    return out;
}

::testing::AssertionResult matchesReference(const QString& actual, const QString& path) {
    QFile file(path);
    // A missing file and an unreadable one fail alike, and the actual output is printed so it can
    // be checked.
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure()
               << "reference file missing: " << path.toStdString()
               << "\n(write it by hand from output you have checked)\nactual output:\n"
               << actual.toStdString();
    QString expected = QString::fromUtf8(file.readAll());
    // Only the reference's line ends are normalised; `actual` is compared as given.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "output differs from " << path.toStdString() << " (- expected, + actual):\n"
           << lineDiff(expected, actual).toStdString();
}
