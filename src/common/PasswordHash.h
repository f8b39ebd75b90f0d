#pragma once
// How the operator password is kept in the settings file: never in clear, but as a salted, slow
// hash of its stored form, with the method, the iteration count and the salt in the value itself:
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in unpadded base64url. About 90
// characters, well within the 255 a settings value may hold.
#include <QString>

namespace common {

inline constexpr const char* kPasswordHashMarker = "pbkdf2-sha256";
// The iteration count new hashes take unless told otherwise.
inline constexpr int kPasswordHashIterations = 100000;

// The hash of a password's stored form with a fresh random salt.
QString hashPassword(const QString& storedForm, int iterations);
// The iteration count the program uses for new hashes. Only tests lower it, to keep their many
// verifications quick; a hash always carries its own count, so older hashes still verify.
int passwordHashIterations();
void setPasswordHashIterations(int iterations); // 0 restores the default

// True when the value is a complete hash of the form above.
bool isPasswordHash(const QString& value);

// True when the stored form matches the value kept: its hash, or a clear value left by an older
// settings file (compared as it stands).
bool passwordMatches(const QString& storedForm, const QString& kept);

} // namespace common
