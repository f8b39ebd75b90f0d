#pragma once
// Reads and writes settings files of the classic INI kind: sections in square brackets, lines
// key=value, sections and keys compared without regard to case, values up to 255 characters.
// A write creates the file, section or key when missing and leaves every other byte as it was.
#include <QString>

namespace platform {

class ProfileFile {
public:
    explicit ProfileFile(QString path);
    const QString& path() const { return m_path; }

    // The value with surrounding blanks removed (and one pair of enclosing quotes), cut to 255
    // characters; defaultValue when the file, section or key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

} // namespace platform
