#pragma once
// Reads and writes settings files of the classic INI kind: sections in square brackets, lines
// key=value, sections and keys compared without regard to case or surrounding blanks, values up to
// 255 characters. A write creates the file, section or key when missing and leaves every other
// byte as it was.
//
// A line is read from its bytes, by the reader and the writer alike: blanks are space, tab, vertical
// tab and form feed, and any other byte is text (a no-break space or a byte-order mark before a
// "[" makes no header). A header is a line whose text begins with "[" and holds a "]"; a comment's
// begins with ";"; a key line holds "=" with text before it. A byte-order mark counts only at the
// start of the file.
//
// Each line is decoded on its own: as UTF-8 when its bytes beyond ASCII are valid UTF-8, otherwise as
// Windows-1252, so a write that changes one line never changes how another reads, now or at the
// next start. A write leaves every other line's bytes as they were and writes its own line in the
// file's encoding: UTF-8 for a file with a mark or whose non-ASCII bytes are all valid UTF-8, else
// Windows-1252 (a new or plain ASCII file too).
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace platform {

// The longest value a key holds; a longer one is cut when read.
inline constexpr int kMaxProfileValueLength = 255;

enum class ProfileEncoding { Utf8, Utf8WithBom, Windows1252 };

// The whole file read once, for a loader that asks many keys of it. Only the places of the sections
// are noted at first, and of a section's keys once it is asked about; a value is decoded when it is
// asked for. So a file of millions of lines or a line of megabytes loads in one pass.
class ProfileContents {
public:
    // An empty contents (no file) when the file is missing or unreadable.
    static ProfileContents load(const QString& path);

    bool exists() const { return m_exists; }
    // True when the file is there but gives no settings: it cannot be opened or read whole, or it
    // holds NUL bytes, which no settings file does (one saved as UTF-16, say). Read as empty then.
    bool damaged() const;
    // As ProfileFile::read.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The first line that names the section without being its header, its blanks removed: a
    // bracket missing or one too many ("[Name", "Name]", "[[Name]"), other brackets ("(Name)",
    // full-width ones), text before the bracket (a no-break space), or the name alone. A null string
    // when there is none.
    QString brokenHeader(const QString& section) const;

    // A line of a section as read, for a loader that reads every header of a section and every line
    // under them, where value() reads the first section of a name and the first key of a name in it.
    struct SectionLine {
        enum Kind { Header, Key, Other } kind = Other;
        int number = 0; // from 1
        QString name;   // a key's, its blanks removed
        QString value;  // a key's, as value() gives it but never cut
    };
    // Hands `take`, in the file's order, every header of the section and, under each, every key and
    // every line that gives nothing (neither a key, a comment nor blank: a key whose "=" is missing),
    // until `take` returns false. A line of blanks of other kinds (a no-break space a copy leaves) is
    // a blank line.
    void readSection(const QString& section, const std::function<bool(const SectionLine&)>& take) const;

private:
    friend class ProfileFile;

    // Offsets into the file's bytes; 32 bits keep an entry small when there are millions of them.
    struct Span {
        qint32 start = 0;
        qint32 length = 0;
    };
    // What one line is, by the rule above.
    struct Reading {
        enum Kind { Blank, Comment, Header, Key, Other } kind = Other;
        Span name;  // a header's section, or a key
        Span value; // a key's value: what follows the "=" to the line's end
    };
    // The first section of each name, and the first key of each name in it.
    struct Entry {
        quint32 hash = 0;
        qint32 section = -1; // for a key: the index of its section
        Span name;
        Span value; // for a section: its lines
    };
    // Open addressing over entries: a bucket holds an entry's index, or -1.
    struct Table {
        std::vector<Entry> entries;
        std::vector<qint32> buckets;
    };
    // The contents of the bytes, a file's or a write's.
    static ProfileContents parse(QByteArray bytes);
    // The line from `start` to `end` (its line end excluded).
    Reading read(qsizetype start, qsizetype end) const;
    // The text of a span, decoded as the line holding it is.
    QString decoded(Span span) const;
    // A key's value: its blanks and one pair of enclosing quotes removed, not cut.
    QString valueText(Span span) const;
    bool sameName(Span a, Span b) const;
    // The entry of that section and name, or -1.
    qint32 find(const Table& table, qint32 section, const QString& name) const;
    // Adds the entry unless one of the same section and name is there; its index either way.
    qint32 insert(Table& table, const Entry& entry) const;
    Span trimmed(qsizetype from, qsizetype to) const;
    // Notes the keys of the section, the first time one of them is asked for.
    void indexKeys(qint32 section) const;

    bool m_exists = false;
    bool m_unreadable = false;
    bool m_bom = false;
    QByteArray m_bytes;
    Table m_sections;
    mutable Table m_keys;
    mutable std::vector<bool> m_indexed; // per section: its keys are in m_keys
};

class ProfileFile {
public:
    explicit ProfileFile(QString path);
    const QString& path() const { return m_path; }

    // The value with surrounding blanks removed (and one pair of enclosing quotes), cut to 255
    // characters; defaultValue when the file, section or key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // False when nothing was written; `error` then says why, in words for the operator. A value the
    // next read would give otherwise (blanks or quotes at its ends, more than 255 characters) is not
    // written, nor is a file the disk has no room for: the file is left as it was.
    bool write(const QString& section, const QString& key, const QString& value, QString* error = nullptr);

private:
    QString m_path;
};

// The text of one line's bytes (its end excluded), decoded by the rule above.
QString decodeProfileLine(QByteArrayView bytes);

} // namespace platform
