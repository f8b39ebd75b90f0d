#include "ProfileFile.h"

#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {

constexpr int kMaxValueLength = 255;

// One line of the file with its own line end, so a write can put every untouched line back as it
// was. Latin-1 maps each byte to one character and back, so nothing is lost in the round trip.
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

bool loadLines(const QString& path, QList<Line>& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(QString::fromLatin1(file.readAll()));
    return true;
}

// Index of the header of the first section with this name, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i].text);
        if (!name.isNull() && sameName(name, section))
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

} // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

QString ProfileFile::read(const QString& section, const QString& key, const QString& defaultValue) const {
    QList<Line> lines;
    if (!loadLines(m_path, lines))
        return defaultValue;
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return defaultValue;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString& text = lines[i].text;
        const QString lineKey = keyOf(text);
        if (lineKey.isNull() || !sameName(lineKey, key.trimmed()))
            continue;
        QString value = text.mid(text.indexOf(u'=') + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        return value.left(kMaxValueLength);
    }
    return defaultValue;
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value) {
    if (!isWritable(section, key, value))
        return false;
    QList<Line> lines;
    const bool exists = QFile::exists(m_path);
    if (exists && !loadLines(m_path, lines))
        return false;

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
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content.toLatin1());
    return file.commit();
}

} // namespace platform
