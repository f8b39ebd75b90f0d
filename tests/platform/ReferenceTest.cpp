// The reference files the report tests compare with: a missing one fails instead of being made.
#include "Reference.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A missing reference is reported as a failure whose message names the problem, and the check must
// not create the file.
TEST(ReferenceTest, AMissingReferenceFailsAndIsNotWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("manca.txt");
    const auto result = matchesReference("row 1\n", path);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("reference file missing"), std::string::npos);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ReferenceTest, ADifferenceIsShownLineByLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("atteso.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("title T\r\nrow a\r\nrow b\r\ntotals 2\r\n");
    file.close();
    // The reference file uses CRLF line ends and the text uses LF, yet they match, so line ends do
    // not count.
    EXPECT_TRUE(matchesReference("title T\nrow a\nrow b\ntotals 2\n", path));
    const auto result = matchesReference("title T\nrow a\nrow c\ntotals 2\n", path);
    ASSERT_FALSE(result);
    // Lines that are the same start with two spaces, the reference's line starts with "- ", and
    // the new line starts with "+ ".
    EXPECT_NE(std::string(result.message()).find("  row a\n- row b\n+ row c\n  totals 2\n"),
              std::string::npos)
        << result.message();
}
