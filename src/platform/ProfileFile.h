#pragma once
// Reads and writes settings files of the classic INI kind: sections in square brackets, lines
// key=value, sections and keys compared without regard to case or surrounding blanks, values up to
// 255 characters. A write creates the file, section or key when missing and leaves every other
// byte as it was.
//
// A file is read as UTF-8 when it has a byte-order mark (skipped) or non-ASCII bytes that are valid
// UTF-8, otherwise as Windows-1252 (a new or plain ASCII file too), and written back in the encoding
// it was read in.
#include <QHash>
#include <QString>

namespace platform {

enum class ProfileEncoding { Utf8, Utf8WithBom, Windows1252 };

// The whole file read once, for a loader that asks many keys of it.
class ProfileContents {
public:
    // An empty contents (no file) when the file is missing or unreadable.
    static ProfileContents load(const QString& path);

    bool exists() const { return m_exists; }
    ProfileEncoding encoding() const { return m_encoding; }
    // As ProfileFile::read.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

private:
    bool m_exists = false;
    ProfileEncoding m_encoding = ProfileEncoding::Utf8;
    QString m_text;
    // Folded section name -> folded key -> where the value stands in m_text (first occurrence).
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    QHash<QString, QHash<QString, Span>> m_index;
};

class ProfileFile {
public:
    explicit ProfileFile(QString path);
    const QString& path() const { return m_path; }

    // The value with surrounding blanks removed (and one pair of enclosing quotes), cut to 255
    // characters; defaultValue when the file, section or key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // False when nothing was written; `error` then says why, in words for the operator.
    bool write(const QString& section, const QString& key, const QString& value, QString* error = nullptr);

private:
    QString m_path;
};

// The text of a settings file's bytes and the encoding they were taken as.
QString decodeProfileText(const QByteArray& bytes, ProfileEncoding* encoding = nullptr);
// The bytes of the text in the encoding; false when a character cannot be written in it.
bool encodeProfileText(const QString& text, ProfileEncoding encoding, QByteArray& bytes);

} // namespace platform
