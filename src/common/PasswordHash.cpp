/*
 * Hashes and verifies the operator password with PBKDF2-HMAC-SHA256 over the UTF-8 stored form.
 * hashPassword draws a fresh 16-byte salt, derives 32 bytes and joins the marker, iteration count,
 * salt and hash with "$". passwordMatches parses a kept value back into those parts and derives
 * again with its own salt and count. It then compares the result without stopping early. A kept
 * value that does not parse as a hash is compared as plain text. The count for new hashes lives in
 * the program context.
 */
#include "PasswordHash.h"

#include "ProgramContext.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <array>

namespace common {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Beyond this a single prompt would keep the desk waiting for minutes; a value asking more is not
// one we wrote.
constexpr int kMaxIterations = 1'000'000;

// Unpadded base64url: the 16-byte salt becomes 22 characters and the 32-byte hash 43.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct Parts {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& value, Parts& out) {
    const QStringList parts = value.split(u'$');
    // Exactly four "$"-separated parts with the marker first, so a value with a "$" inside a part
    // is refused.
    if (parts.size() != 4 || parts[0] != QLatin1String(kPasswordHashMarker))
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    // A count of 0 or less, one above the limit, or a non-number refuses the whole value.
    if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
        return false;
    const auto decode = [](const QString& text, QByteArray& bytes, int size) {
        // Any character outside base64url aborts decoding. A decoded length other than the
        // expected one also refuses the value.
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                     kBase64 | QByteArray::AbortOnBase64DecodingErrors);
        if (!result || result.decoded.size() != size)
            return false;
        bytes = result.decoded;
        return true;
    };
    return decode(parts[2], out.salt, kSaltBytes) && decode(parts[3], out.hash, kHashBytes);
}

QByteArray derive(const QString& storedForm, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, storedForm.toUtf8(), salt,
                                              iterations, kHashBytes);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashPassword(const QString& storedForm, int iterations) {
    // Four 32-bit words from the system generator fill the 16 salt bytes.
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kPasswordHashMarker))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64(kBase64)),
             QString::fromLatin1(derive(storedForm, salt, iterations).toBase64(kBase64)));
}

int passwordHashIterations() {
    const int asked = programma().iterazioniHashPassword;
    // 0 or a negative value in the context means the default of 100000.
    return asked > 0 ? asked : kPasswordHashIterations;
}

void setPasswordHashIterations(int iterations) {
    programma().iterazioniHashPassword = iterations;
}

bool isPasswordHash(const QString& value) {
    Parts parts;
    return parse(value, parts);
}

bool passwordMatches(const QString& storedForm, const QString& kept) {
    Parts parts;
    if (!parse(kept, parts))
        return storedForm == kept;
    return sameBytes(derive(storedForm, parts.salt, parts.iterations), parts.hash);
}

} // namespace common
