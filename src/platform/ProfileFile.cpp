#include "ProfileFile.h"
#include "Values.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr int kMaxValueLength = 255;

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves undefined map to the control
// characters of the same number, so every byte still reads and writes back unchanged.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

struct Extent {
    qsizetype start;
    qsizetype end; // the line end excluded
    qsizetype next;
};

// The line that begins at start, ended by "\r\n", "\n", "\r" or the end of the range.
Extent lineAt(const char* data, qsizetype start, qsizetype size) {
    const char* p = data + start;
    const auto* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(size - start)));
    const char* stop = newline ? newline : data + size;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
    const qsizetype end = (cr ? cr : stop) - data;
    const qsizetype next =
        end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
    return {start, end, next};
}

// One line of the file with its own line end. A line the write leaves alone goes back as the bytes
// it was read from; a changed or new one is encoded from its text.
struct Line {
    QString text;
    QString end; // "\r\n", "\n", "\r" or empty for a last line without one
    QByteArray bytes;
    bool kept = false;
};

// The section named by a header line "[name]", or a null string when the line is no header.
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return {};
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return {};
    const QString name = t.mid(1, close - 1).trimmed();
    return name.isNull() ? QString("") : name;
}

bool isComment(const QString& line) {
    return line.trimmed().startsWith(u';');
}

// The key of a line "key=value" (blanks around it removed), or a null string when the line has none.
QString keyOf(const QString& line) {
    if (isComment(line))
        return {};
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    const QString key = line.left(eq).trimmed();
    return key.isEmpty() ? QString() : key;
}

ProfileEncoding encodingOf(const QByteArray& bytes);

// The file's lines, and the encoding a line written into it takes.
bool loadLines(const QString& path, QList<Line>& lines, ProfileEncoding& encoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    encoding = encodingOf(bytes);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype start = encoding == ProfileEncoding::Utf8WithBom ? kBom.size() : 0; start < size;) {
        const Extent e = lineAt(data, start, size);
        const QByteArray raw(data + e.start, e.end - e.start);
        lines.append({decodeProfileLine(raw),
                      QString::fromLatin1(data + e.end, std::min(e.next, size) - e.end), raw, true});
        start = e.next;
    }
    return true;
}

// Index of the header of the first section with this name, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section) {
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i].text);
        if (!name.isNull() && sameName(name, wanted))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at headerIndex.
qsizetype sectionEnd(const QList<Line>& lines, qsizetype headerIndex) {
    qsizetype i = headerIndex + 1;
    while (i < lines.size() && sectionName(lines[i].text).isNull())
        ++i;
    return i;
}

// A name or value with a line break or, for names, a bracket or "=" would change the file's
// structure instead of setting one key.
bool isWritable(const QString& section, const QString& key, const QString& value) {
    const auto hasBreak = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return false;
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return false;
    return !section.contains(u']') && !key.contains(u'=') && !key.trimmed().startsWith(u'[') &&
           !key.trimmed().startsWith(u';');
}

// Whether the bytes are well-formed UTF-8, and whether they are plain ASCII.
bool validUtf8(QByteArrayView bytes, bool& ascii) {
    ascii = true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // Eight ASCII bytes at a time: most of a settings file.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        int follow = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last one.
        if ((follow == 2 && cp < 0x800) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// A byte-order mark, or non-ASCII bytes that are valid UTF-8, make a UTF-8 file. Anything else,
// plain ASCII included, is the 8-bit code page the settings files have always used.
ProfileEncoding encodingOf(const QByteArray& bytes) {
    if (bytes.startsWith(kBom))
        return ProfileEncoding::Utf8WithBom;
    bool ascii = true;
    return validUtf8(bytes, ascii) && !ascii ? ProfileEncoding::Utf8 : ProfileEncoding::Windows1252;
}

QString decodeWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// The bytes of one line's text in the encoding; false when a character cannot be written in it, or
// when the bytes would read back as other text (8-bit text that happens to be valid UTF-8).
bool encodeLine(const QString& text, ProfileEncoding encoding, QByteArray& bytes) {
    if (encoding != ProfileEncoding::Windows1252) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        bytes = utf8.encode(text);
        return !utf8.hasError(); // a lone surrogate
    }
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *p++ = static_cast<char>(u);
            continue;
        }
        qsizetype i = 0;
        while (i < 32 && kWindows1252High[i] != u)
            ++i;
        if (i == 32)
            return false;
        *p++ = static_cast<char>(0x80 + i);
    }
    bytes = out;
    return decodeProfileLine(bytes) == text;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// A hash of a name that two spellings differing only in case share: ASCII letters lowered, other
// characters left out (names that differ there are told apart by comparing them).
quint32 nameHash(QByteArrayView name) {
    quint32 h = 2166136261u;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            continue;
        h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 16777619u;
    }
    return h;
}

// The bucket of a name in its section: the bits mixed, as names alike ("Chiave1", "Chiave2") have
// alike hashes and would otherwise crowd into neighbouring buckets.
size_t bucketOf(quint32 hash, qint32 section) {
    quint32 h = hash ^ (static_cast<quint32>(section) * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

quint32 nameHash(const QString& name) {
    quint32 h = 2166136261u;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            continue;
        h = (h ^ static_cast<unsigned char>(asciiLower(static_cast<char>(c.unicode())))) * 16777619u;
    }
    return h;
}

} // namespace

QString decodeProfileLine(QByteArrayView bytes) {
    bool ascii = true;
    if (validUtf8(bytes, ascii))
        return ascii ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

ProfileContents::Span ProfileContents::trimmed(qsizetype from, qsizetype to) const {
    const char* data = m_bytes.constData();
    while (from < to && isBlank(data[from]))
        ++from;
    while (to > from && isBlank(data[to - 1]))
        --to;
    return Span{static_cast<qint32>(from), static_cast<qint32>(to - from)};
}

ProfileContents ProfileContents::load(const QString& path) {
    ProfileContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.m_unreadable = QFileInfo::exists(path);
        return contents;
    }
    contents.m_exists = true;
    // Past 2 GB a file is no settings file: read as an empty one.
    if (file.size() > std::numeric_limits<qint32>::max()) {
        contents.m_unreadable = true;
        return contents;
    }
    contents.m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        contents.m_unreadable = true;
        contents.m_bytes.clear();
        return contents;
    }
    contents.m_bom = contents.m_bytes.startsWith(kBom);

    // One pass notes the first section of each name and where its lines stand; a later section of a
    // name already seen is never read. The keys of a section are noted when it is first asked for.
    const char* data = contents.m_bytes.constData();
    const qsizetype size = contents.m_bytes.size();
    qint32 open = -1; // the section whose lines are being passed
    qsizetype start = contents.m_bom ? kBom.size() : 0;
    while (start < size) {
        const Extent line = lineAt(data, start, size);
        qsizetype first = line.start;
        while (first < line.end && isBlank(data[first]))
            ++first;
        if (first < line.end && data[first] == '[') {
            const auto* close = static_cast<const char*>(
                std::memchr(data + first + 1, ']', static_cast<size_t>(line.end - first - 1)));
            if (close) {
                if (open >= 0) {
                    Span& body = contents.m_sections.entries[static_cast<size_t>(open)].value;
                    body.length = static_cast<qint32>(line.start - body.start);
                }
                Entry section;
                section.name = contents.trimmed(first + 1, close - data);
                section.hash = nameHash(QByteArrayView(data + section.name.start, section.name.length));
                section.value = Span{static_cast<qint32>(std::min(line.next, size)), 0};
                const auto before = static_cast<qint32>(contents.m_sections.entries.size());
                const qint32 index = contents.insert(contents.m_sections, section);
                open = index == before ? index : -1;
            }
        }
        start = line.next;
    }
    if (open >= 0) {
        Span& body = contents.m_sections.entries[static_cast<size_t>(open)].value;
        body.length = static_cast<qint32>(size - body.start);
    }
    contents.m_indexed.assign(contents.m_sections.entries.size(), false);
    return contents;
}

void ProfileContents::indexKeys(qint32 section) const {
    m_indexed[static_cast<size_t>(section)] = true;
    const Span body = m_sections.entries[static_cast<size_t>(section)].value;
    const char* data = m_bytes.constData();
    const qsizetype size = body.start + body.length;
    for (qsizetype start = body.start; start < size;) {
        const Extent line = lineAt(data, start, size);
        const Span text = trimmed(line.start, line.end);
        if (text.length > 0 && data[text.start] != ';') {
            const auto* eq = static_cast<const char*>(
                std::memchr(data + line.start, '=', static_cast<size_t>(line.end - line.start)));
            if (eq) {
                Entry key;
                key.section = section;
                key.name = trimmed(line.start, eq - data);
                key.value =
                    Span{static_cast<qint32>(eq - data + 1), static_cast<qint32>(line.end - (eq - data + 1))};
                if (key.name.length > 0) {
                    key.hash = nameHash(QByteArrayView(data + key.name.start, key.name.length));
                    insert(m_keys, key);
                }
            }
        }
        start = line.next;
    }
}

bool ProfileContents::damaged() const {
    return m_unreadable ||
           std::memchr(m_bytes.constData(), 0, static_cast<size_t>(m_bytes.size())) != nullptr;
}

QString ProfileContents::decoded(Span span) const {
    const char* data = m_bytes.constData();
    const QByteArrayView bytes(data + span.start, span.length);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(bytes);
    // A span never holds a line end, nor starts or ends inside a character: the line around it
    // decides the encoding, and the span alone is decoded.
    qsizetype from = span.start;
    const qsizetype first = m_bom ? kBom.size() : 0;
    while (from > first && data[from - 1] != '\n' && data[from - 1] != '\r')
        --from;
    const Extent line = lineAt(data, span.start, m_bytes.size());
    bool ascii = true;
    if (validUtf8(QByteArrayView(data + from, line.end - from), ascii))
        return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QString ProfileContents::brokenHeader(const QString& section) const {
    const QString wanted = section.trimmed();
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    for (qsizetype start = m_bom ? kBom.size() : 0; start < size;) {
        const Extent e = lineAt(data, start, size);
        start = e.next;
        const Span t = trimmed(e.start, e.end);
        const QByteArrayView text(data + t.start, t.length);
        // Headers, keys, comments and blank lines are what they seem.
        const bool header = text.startsWith('[') && text.contains(']');
        if (text.isEmpty() || text.front() == ';' || header || text.contains('='))
            continue;
        // A bracket at one end, the name next to it (what may follow is no part of a name); or the
        // name alone.
        const QString line = decodeProfileLine(text);
        QString name = line;
        const bool bracket = name.startsWith(u'[') || name.endsWith(u']');
        if (name.startsWith(u'['))
            name.remove(0, 1);
        if (name.endsWith(u']'))
            name.chop(1);
        name = name.trimmed();
        const QString rest = name.mid(wanted.size());
        const bool named = platform::sameName(name.left(wanted.size()), wanted) &&
                           (rest.isEmpty() || (bracket && (rest.front().isSpace() || rest.front() == u';')));
        if (named)
            return line;
    }
    return {};
}

bool ProfileContents::sameName(Span a, Span b) const {
    const QByteArrayView x(m_bytes.constData() + a.start, a.length);
    const QByteArrayView y(m_bytes.constData() + b.start, b.length);
    bool asciiX = true;
    bool asciiY = true;
    for (const char c : x)
        asciiX = asciiX && static_cast<unsigned char>(c) < 0x80;
    for (const char c : y)
        asciiY = asciiY && static_cast<unsigned char>(c) < 0x80;
    if (asciiX && asciiY)
        return x.compare(y, Qt::CaseInsensitive) == 0;
    return decoded(a).trimmed().compare(decoded(b).trimmed(), Qt::CaseInsensitive) == 0;
}

qint32 ProfileContents::find(const Table& table, qint32 section, const QString& name) const {
    if (table.buckets.empty())
        return -1;
    const QString wanted = name.trimmed();
    const quint32 hash = nameHash(wanted);
    const size_t mask = table.buckets.size() - 1;
    for (size_t i = bucketOf(hash, section) & mask;; i = (i + 1) & mask) {
        const qint32 slot = table.buckets[i];
        if (slot < 0)
            return -1;
        const Entry& e = table.entries[static_cast<size_t>(slot)];
        if (e.hash == hash && e.section == section &&
            decoded(e.name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return slot;
    }
}

qint32 ProfileContents::insert(Table& table, const Entry& entry) const {
    if ((table.entries.size() + 1) * 2 > table.buckets.size()) {
        // Grown to keep the table at most half full, every entry placed again.
        table.buckets.assign(std::max<size_t>(16, table.buckets.size() * 2), -1);
        const size_t mask = table.buckets.size() - 1;
        for (size_t n = 0; n < table.entries.size(); ++n) {
            size_t i = bucketOf(table.entries[n].hash, table.entries[n].section) & mask;
            while (table.buckets[i] >= 0)
                i = (i + 1) & mask;
            table.buckets[i] = static_cast<qint32>(n);
        }
    }
    const size_t mask = table.buckets.size() - 1;
    size_t i = bucketOf(entry.hash, entry.section) & mask;
    for (; table.buckets[i] >= 0; i = (i + 1) & mask) {
        const Entry& e = table.entries[static_cast<size_t>(table.buckets[i])];
        if (e.hash == entry.hash && e.section == entry.section && sameName(e.name, entry.name))
            return table.buckets[i];
    }
    table.buckets[i] = static_cast<qint32>(table.entries.size());
    table.entries.push_back(entry);
    return table.buckets[i];
}

QString ProfileContents::value(const QString& section, const QString& key,
                               const QString& defaultValue) const {
    const qint32 s = find(m_sections, -1, section);
    if (s < 0)
        return defaultValue;
    if (!m_indexed[static_cast<size_t>(s)])
        indexKeys(s);
    const qint32 k = find(m_keys, s, key);
    if (k < 0)
        return defaultValue;
    QString value = decoded(m_keys.entries[static_cast<size_t>(k)].value).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

QString ProfileFile::read(const QString& section, const QString& key, const QString& defaultValue) const {
    return ProfileContents::load(m_path).value(section, key, defaultValue);
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isWritable(section, key, value))
        return fail(QStringLiteral("Il nome o il valore dell'impostazione \"%1\" non è ammesso.").arg(key));
    QList<Line> lines;
    // A new file is written in the 8-bit code page, as an existing ASCII one.
    ProfileEncoding encoding = ProfileEncoding::Windows1252;
    const bool exists = QFile::exists(m_path);
    if (exists && !loadLines(m_path, lines, encoding))
        return fail(QStringLiteral("Impossibile leggere il file delle impostazioni %1.").arg(m_path));

    // New lines follow the file's own convention; a new file gets the Windows one.
    QString newline = "\r\n";
    for (const Line& line : lines) {
        if (!line.end.isEmpty()) {
            newline = line.end;
            break;
        }
    }
    const QString entry = key.trimmed() + u'=' + value;

    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = newline;
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append({QString(), newline, {}, false});
        lines.append({u'[' + section.trimmed() + u']', newline, {}, false});
        lines.append({entry, newline, {}, false});
    } else {
        const qsizetype end = sectionEnd(lines, header);
        qsizetype found = -1;
        qsizetype lastContent = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            const QString lineKey = keyOf(lines[i].text);
            if (!lineKey.isNull()) {
                lastContent = i;
                if (sameName(lineKey, key.trimmed())) {
                    found = i;
                    break;
                }
            } else if (!lines[i].text.trimmed().isEmpty() && !isComment(lines[i].text)) {
                lastContent = i;
            }
        }
        if (found >= 0) {
            // Keep the key as the file spells it.
            Line& line = lines[found];
            line.text = line.text.left(line.text.indexOf(u'=')).trimmed() + u'=' + value;
            line.kept = false;
        } else {
            if (lines[lastContent].end.isEmpty())
                lines[lastContent].end = newline;
            lines.insert(lastContent + 1, {entry, newline, {}, false});
        }
    }

    QByteArray bytes = encoding == ProfileEncoding::Utf8WithBom ? kBom : QByteArray();
    for (const Line& line : lines) {
        QByteArray text = line.bytes;
        if (!line.kept && !encodeLine(line.text, encoding, text))
            return fail(QStringLiteral("Il valore dell'impostazione \"%1\" contiene caratteri che il file "
                                       "delle impostazioni %2 non può contenere: non è stato scritto.")
                            .arg(key, m_path));
        bytes += text + line.end.toLatin1();
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("Impossibile scrivere il file delle impostazioni %1.").arg(m_path));
    return true;
}

} // namespace platform
