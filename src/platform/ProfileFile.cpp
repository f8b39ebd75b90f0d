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

ProfileEncoding encodingOf(const QByteArray& bytes);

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

// The first byte of a line's text, past its blanks; the line's end when it is blank.
qsizetype textStart(const char* data, const Extent& line) {
    qsizetype first = line.start;
    while (first < line.end && isBlank(data[first]))
        ++first;
    return first;
}

// The "]" of the header the line is ("[" its first text, a "]" after it), else nullptr.
const char* headerClose(const char* data, const Extent& line, qsizetype first) {
    if (first >= line.end || data[first] != '[')
        return nullptr;
    return static_cast<const char*>(
        std::memchr(data + first + 1, ']', static_cast<size_t>(line.end - first - 1)));
}

// What may stand around a name meant for a header's: blanks of any kind, a byte-order mark, brackets.
bool isFiller(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Format;
}
// The brackets, and their full-width forms an input method types.
bool isOpening(QChar c) {
    return c == u'[' || c == u'(' || c == u'{' || c == u'<' || c == u'\uFF3B' || c == u'\uFF08' ||
           c == u'\uFF5B' || c == u'\uFF1C';
}
bool isClosing(QChar c) {
    return c == u']' || c == u')' || c == u'}' || c == u'>' || c == u'\uFF3D' || c == u'\uFF09' ||
           c == u'\uFF5D' || c == u'\uFF1E';
}

// The name with fillers and opening marks before it, fillers and closing marks after it removed.
QString withoutMarks(const QString& name) {
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && (isFiller(name[from]) || isOpening(name[from])))
        ++from;
    while (to > from && (isFiller(name[to - 1]) || isClosing(name[to - 1])))
        --to;
    return name.mid(from, to - from);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ProfileContents contents;
        contents.m_unreadable = QFileInfo::exists(path);
        return contents;
    }
    // Past 2 GB a file is no settings file: read as an empty one.
    const bool tooLarge = file.size() > std::numeric_limits<qint32>::max();
    QByteArray bytes = tooLarge ? QByteArray() : file.readAll();
    const bool unreadable = tooLarge || file.error() != QFileDevice::NoError;
    ProfileContents contents = parse(unreadable ? QByteArray() : std::move(bytes));
    contents.m_exists = true;
    contents.m_unreadable = unreadable;
    return contents;
}

ProfileContents ProfileContents::parse(QByteArray bytes) {
    ProfileContents contents;
    contents.m_bytes = std::move(bytes);
    contents.m_bom = contents.m_bytes.startsWith(kBom);

    // One pass notes the first section of each name and where its lines stand; a later section of a
    // name already seen is never read. The keys of a section are noted when it is first asked for.
    const char* data = contents.m_bytes.constData();
    const qsizetype size = contents.m_bytes.size();
    qint32 open = -1; // the section whose lines are being passed
    qsizetype start = contents.m_bom ? kBom.size() : 0;
    while (start < size) {
        const Extent line = lineAt(data, start, size);
        const qsizetype first = textStart(data, line);
        if (const char* close = headerClose(data, line, first)) {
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
        start = line.next;
    }
    if (open >= 0) {
        Span& body = contents.m_sections.entries[static_cast<size_t>(open)].value;
        body.length = static_cast<qint32>(size - body.start);
    }
    contents.m_indexed.assign(contents.m_sections.entries.size(), false);
    return contents;
}

ProfileContents::Reading ProfileContents::read(qsizetype start, qsizetype end) const {
    const char* data = m_bytes.constData();
    const Extent line{start, end, end};
    const qsizetype first = textStart(data, line);
    Reading r;
    if (first == end) {
        r.kind = Reading::Blank;
    } else if (const char* close = headerClose(data, line, first)) {
        r.kind = Reading::Header;
        r.name = trimmed(first + 1, close - data);
    } else if (data[first] == ';') {
        r.kind = Reading::Comment;
    } else if (const auto* eq = static_cast<const char*>(
                   std::memchr(data + start, '=', static_cast<size_t>(end - start)))) {
        r.name = trimmed(start, eq - data);
        r.value = Span{static_cast<qint32>(eq - data + 1), static_cast<qint32>(end - (eq - data + 1))};
        if (r.name.length > 0)
            r.kind = Reading::Key;
    }
    return r;
}

void ProfileContents::indexKeys(qint32 section) const {
    m_indexed[static_cast<size_t>(section)] = true;
    const Span body = m_sections.entries[static_cast<size_t>(section)].value;
    const char* data = m_bytes.constData();
    const qsizetype size = body.start + body.length;
    for (qsizetype start = body.start; start < size;) {
        const Extent line = lineAt(data, start, size);
        if (const Reading r = read(line.start, line.end); r.kind == Reading::Key) {
            Entry key;
            key.section = section;
            key.name = r.name;
            key.value = r.value;
            key.hash = nameHash(QByteArrayView(data + key.name.start, key.name.length));
            insert(m_keys, key);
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
        const Reading r = read(e.start, e.end);
        if (r.kind != Reading::Header && r.kind != Reading::Other)
            continue;
        const QString line = decoded(trimmed(e.start, e.end));
        if (r.kind == Reading::Header) {
            // A header of this section or of another; or one whose name is this section's inside
            // brackets too many ("[[Name]").
            const QString name = decoded(r.name).trimmed();
            if (!platform::sameName(name, wanted) && platform::sameName(withoutMarks(name), wanted))
                return line;
            continue;
        }
        // A line that gives nothing and names the section: the name after what may stand before a
        // header's "[" (blanks of any kind, brackets), then nothing but closing brackets and
        // blanks; or, after a bracket, a blank or a comment (what follows is no part of a name).
        qsizetype at = 0;
        bool bracket = false;
        while (at < line.size() && (isFiller(line[at]) || isOpening(line[at]))) {
            bracket = bracket || isOpening(line[at]);
            ++at;
        }
        if (!QStringView(line).sliced(at).startsWith(wanted, Qt::CaseInsensitive))
            continue;
        at += wanted.size();
        while (at < line.size() && isClosing(line[at])) {
            bracket = true;
            ++at;
        }
        const QStringView rest = QStringView(line).sliced(at);
        if (rest.trimmed().isEmpty() || (bracket && (rest.front().isSpace() || rest.front() == u';')))
            return line;
    }
    return {};
}

void ProfileContents::readSection(const QString& section,
                                  const std::function<bool(const SectionLine&)>& take) const {
    const QString wanted = section.trimmed();
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    bool inside = false;
    int number = 1;
    for (qsizetype start = m_bom ? kBom.size() : 0; start < size; ++number) {
        const Extent e = lineAt(data, start, size);
        start = e.next;
        const Reading r = read(e.start, e.end);
        SectionLine line;
        line.number = number;
        if (r.kind == Reading::Header) {
            // Named as find() names a section.
            inside = platform::sameName(decoded(r.name).trimmed(), wanted);
            if (!inside)
                continue;
            line.kind = SectionLine::Header;
        } else if (!inside || r.kind == Reading::Blank || r.kind == Reading::Comment) {
            continue;
        } else if (r.kind == Reading::Key) {
            line.kind = SectionLine::Key;
            line.name = decoded(r.name).trimmed();
            line.value = valueText(r.value);
        } else if (decoded(trimmed(e.start, e.end)).trimmed().isEmpty()) {
            continue;
        }
        if (!take(line))
            return;
    }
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
    return valueText(m_keys.entries[static_cast<size_t>(k)].value).left(kMaxProfileValueLength);
}

QString ProfileContents::valueText(Span span) const {
    QString value = decoded(span).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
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
    QByteArray bytes;
    if (QFile::exists(m_path)) {
        QFile file(m_path);
        const bool opened =
            file.open(QIODevice::ReadOnly) && file.size() <= std::numeric_limits<qint32>::max();
        if (opened)
            bytes = file.readAll();
        if (!opened || file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("Impossibile leggere il file delle impostazioni %1.").arg(m_path));
    }
    // The file as the reader reads it: the write goes where the next read looks.
    const ProfileContents contents = ProfileContents::parse(bytes);
    // A new file is written in the 8-bit code page, as an existing ASCII one.
    const ProfileEncoding encoding = encodingOf(bytes);
    const auto encoded = [&](const QString& text, QByteArray& out) {
        return encodeLine(text, encoding, out);
    };
    const auto cannotHold = [&] {
        return fail(QStringLiteral("Il valore dell'impostazione \"%1\" contiene caratteri che il file "
                                   "delle impostazioni %2 non può contenere: non è stato scritto.")
                        .arg(key, m_path));
    };

    // New lines follow the file's own convention; a new file gets the Windows one.
    QByteArray newline = "\r\n";
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (const qsizetype at = bytes.indexOf('\n'), cr = bytes.indexOf('\r'); cr >= 0 && (at < 0 || cr < at))
        newline = cr + 1 < size && data[cr + 1] == '\n' ? "\r\n" : "\r";
    else if (at >= 0)
        newline = "\n";
    const qsizetype first = contents.m_bom ? kBom.size() : 0;
    // The line that holds the offset, which is in a line's text.
    const auto lineHolding = [&](qsizetype offset) {
        qsizetype start = offset;
        while (start > first && data[start - 1] != '\n' && data[start - 1] != '\r')
            --start;
        return lineAt(data, start, size);
    };

    QByteArray after;
    const qint32 s = contents.find(contents.m_sections, -1, section);
    if (s < 0) {
        // A new section at the end, after a blank line unless the file's last line is one.
        QByteArray header;
        QByteArray entry;
        if (!encoded(u'[' + section.trimmed() + u']', header) ||
            !encoded(key.trimmed() + u'=' + value, entry))
            return cannotHold();
        after = bytes;
        if (size > first) {
            Extent last = lineAt(data, first, size);
            while (last.next < size)
                last = lineAt(data, last.next, size);
            if (last.next > size)
                after += newline;
            if (contents.read(last.start, last.end).kind != ProfileContents::Reading::Blank)
                after += newline;
        }
        after += header + newline + entry + newline;
    } else {
        if (!contents.m_indexed[static_cast<size_t>(s)])
            contents.indexKeys(s);
        const qint32 k = contents.find(contents.m_keys, s, key);
        if (k >= 0) {
            // The key's line rewritten, the key as the file spells it.
            const ProfileContents::Entry& found = contents.m_keys.entries[static_cast<size_t>(k)];
            const Extent line = lineHolding(found.name.start);
            QByteArray entry;
            if (!encoded(contents.decoded(found.name) + u'=' + value, entry))
                return cannotHold();
            after = bytes.left(line.start) + entry + bytes.mid(line.end);
        } else {
            // A new key after the section's last line that is neither blank nor a comment.
            const ProfileContents::Span body = contents.m_sections.entries[static_cast<size_t>(s)].value;
            Extent last = lineHolding(contents.m_sections.entries[static_cast<size_t>(s)].name.start);
            for (qsizetype start = body.start; start < body.start + body.length;) {
                const Extent line = lineAt(data, start, size);
                const auto kind = contents.read(line.start, line.end).kind;
                if (kind != ProfileContents::Reading::Blank && kind != ProfileContents::Reading::Comment)
                    last = line;
                start = line.next;
            }
            QByteArray entry;
            if (!encoded(key.trimmed() + u'=' + value, entry))
                return cannotHold();
            const qsizetype at = std::min(last.next, size);
            after = bytes.left(at) + (last.next > size ? newline : QByteArray()) + entry + newline +
                    bytes.mid(at);
        }
    }

    // What the next read gives is what was asked for (no value holds a line break, so "\n" is no
    // value of a key that is there).
    if (ProfileContents::parse(after).value(section, key, QStringLiteral("\n")) != value)
        return fail(QStringLiteral("Il valore dell'impostazione \"%1\" non si rileggerebbe dal file delle "
                                   "impostazioni %2 come è stato dato (spazi o virgolette ai margini, più "
                                   "di 255 caratteri): non è stato scritto.")
                        .arg(key, m_path));
    // Flushed before the commit, which reports a failed write but not a failed flush; a file not
    // committed is discarded, the earlier one left as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(after) != after.size() || !file.flush() ||
        !file.commit())
        return fail(QStringLiteral("Impossibile scrivere il file delle impostazioni %1.").arg(m_path));
    return true;
}

} // namespace platform
