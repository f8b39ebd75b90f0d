// The operator password as the settings file keeps it: a salted hash whose value carries its own
// method, iteration count and salt.
#include "common/PasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

using common::hashPassword;
using common::isPasswordHash;
using common::passwordMatches;

namespace {

TEST(PasswordHash, MatchesOnlyItsOwnStoredForm) {
    const QString kept = hashPassword(QStringLiteral("*****abc"), 3);
    EXPECT_TRUE(isPasswordHash(kept));
    EXPECT_TRUE(passwordMatches(QStringLiteral("*****abc"), kept));
    for (const char* other : {"*****ABC", "****abc ", "*****abd", "********", ""})
        EXPECT_FALSE(passwordMatches(QString::fromLatin1(other), kept)) << other;
    // A fresh salt each time: the same password never gives the same value twice.
    EXPECT_NE(hashPassword(QStringLiteral("*****abc"), 3), kept);
}

TEST(PasswordHash, TheProgramsCountIsWrittenAndTheValueFitsTheSettingsFile) {
    const QString kept = hashPassword(QStringLiteral("Zq9!x_#%"), common::kPasswordHashIterations);
    EXPECT_EQ(kept.section(u'$', 1, 1).toInt(), common::kPasswordHashIterations);
    EXPECT_LT(kept.size(), 255);
    EXPECT_FALSE(kept.contains(QLatin1String("Zq9!x_#%")));
    EXPECT_TRUE(passwordMatches(QStringLiteral("Zq9!x_#%"), kept));
}

// Only a whole, well-formed value is a hash; anything else is an older clear value, compared as it
// stands.
TEST(PasswordHash, ValuesThatAreNotAWholeHashAreClearValues) {
    const QStringList parts = hashPassword(QStringLiteral("*****abc"), 3).split(u'$');
    const auto with = [&parts](int index, const QString& part) {
        QStringList changed = parts;
        changed[index] = part;
        return changed.join(u'$');
    };
    const QString notHashes[] = {
        with(0, QStringLiteral("pbkdf2-sha1")),
        with(1, QStringLiteral("0")),
        with(1, QStringLiteral("-5")),
        with(1, QStringLiteral("99999999")),
        with(1, QStringLiteral("x")),
        with(2, parts[2].left(10)),
        with(3, parts[3] + QStringLiteral("AA")),
        with(3, QStringLiteral("!!!!")),
        parts.mid(0, 3).join(u'$'),
    };
    for (const QString& value : notHashes) {
        EXPECT_FALSE(isPasswordHash(value)) << value.toStdString();
        EXPECT_FALSE(passwordMatches(QStringLiteral("*****abc"), value)) << value.toStdString();
    }
    EXPECT_FALSE(isPasswordHash(QStringLiteral("*****abc")));
    EXPECT_TRUE(passwordMatches(QStringLiteral("*****abc"), QStringLiteral("*****abc")));
}

} // namespace
