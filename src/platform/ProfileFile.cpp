#include "ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>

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

// One line of the file with its own line end, so a write can put every untouched line back as it
// was.
struct Line {
    QString text;
    QString end; // "\r\n", "\n", "\r" or empty for a last line without one
};

QList<Line> splitLines(const QString& content) {
    QList<Line> lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    while (start < size) {
        qsizetype i = start;
        while (i < size && content[i] != u'\n' && content[i] != u'\r')
            ++i;
        Line line{content.mid(start, i - start), {}};
        if (i < size) {
            const qsizetype endLength =
                (content[i] == u'\r' && i + 1 < size && content[i + 1] == u'\n') ? 2 : 1;
            line.end = content.mid(i, endLength);
            i += endLength;
        }
        lines.append(line);
        start = i;
    }
    return lines;
}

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

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool loadLines(const QString& path, QList<Line>& lines, ProfileEncoding& encoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(decodeProfileText(file.readAll(), &encoding));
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

QString folded(QStringView name) {
    return name.trimmed().toString().toCaseFolded();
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

} // namespace

QString decodeProfileText(const QByteArray& bytes, ProfileEncoding* encoding) {
    ProfileEncoding found = ProfileEncoding::Utf8;
    QString text;
    if (bytes.startsWith(kBom)) {
        found = ProfileEncoding::Utf8WithBom;
        text = QString::fromUtf8(bytes.mid(kBom.size()));
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        // Plain ASCII stays in the 8-bit code page the settings files have always used.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
        if (utf8.hasError() || ascii) {
            found = ProfileEncoding::Windows1252;
            text.resize(bytes.size());
            QChar* out = text.data();
            for (const char c : bytes) {
                const auto b = static_cast<unsigned char>(c);
                *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
            }
        }
    }
    if (encoding)
        *encoding = found;
    return text;
}

bool encodeProfileText(const QString& text, ProfileEncoding encoding, QByteArray& bytes) {
    if (encoding != ProfileEncoding::Windows1252) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray body = utf8.encode(text);
        if (utf8.hasError()) // a lone surrogate
            return false;
        bytes = encoding == ProfileEncoding::Utf8WithBom ? kBom + body : body;
        return true;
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
    return true;
}

ProfileContents ProfileContents::load(const QString& path) {
    ProfileContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
    contents.m_exists = true;
    contents.m_text = decodeProfileText(file.readAll(), &contents.m_encoding);

    // One pass: the keys of the first section of each name, the first of each key. A later section
    // of a name already seen is not read, as a lookup would never reach it.
    const QString& text = contents.m_text;
    const qsizetype size = text.size();
    QHash<QString, Span>* current = nullptr;
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const QStringView t = line.trimmed();
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            const QString name = folded(t.mid(1, t.indexOf(u']') - 1));
            current = contents.m_index.contains(name) ? nullptr : &contents.m_index[name];
        } else if (current && !t.startsWith(u';')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0) {
                const QString key = folded(line.left(eq));
                if (!key.isEmpty() && !current->contains(key))
                    current->insert(key, Span{start + eq + 1, end - start - eq - 1});
            }
        }
        start =
            end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n' ? end + 2 : end + 1;
    }
    return contents;
}

QString ProfileContents::value(const QString& section, const QString& key,
                               const QString& defaultValue) const {
    const auto s = m_index.constFind(folded(section));
    if (s == m_index.constEnd())
        return defaultValue;
    const auto k = s->constFind(folded(key));
    if (k == s->constEnd())
        return defaultValue;
    QStringView value = QStringView(m_text).mid(k->start, k->length).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength).toString();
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
            lines.append({QString(), newline});
        lines.append({u'[' + section.trimmed() + u']', newline});
        lines.append({entry, newline});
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
            const QString& text = lines[found].text;
            lines[found].text = text.left(text.indexOf(u'=')).trimmed() + u'=' + value;
        } else {
            if (lines[lastContent].end.isEmpty())
                lines[lastContent].end = newline;
            lines.insert(lastContent + 1, {entry, newline});
        }
    }

    QString content;
    for (const Line& line : lines)
        content += line.text + line.end;
    QByteArray bytes;
    if (!encodeProfileText(content, encoding, bytes))
        return fail(QStringLiteral("Il valore dell'impostazione \"%1\" contiene caratteri che il file "
                                   "delle impostazioni %2 non può contenere: non è stato scritto.")
                        .arg(key, m_path));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("Impossibile scrivere il file delle impostazioni %1.").arg(m_path));
    return true;
}

} // namespace platform
