#include "platform/DatabaseFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

// The journal a write leaves beside a file, read as the engine reads it when it plays the journal
// back: every case is built byte by byte, and what the reader says of it is checked against what the
// engine does with the same journal beside a real file.

namespace {

void putBigEndian32(QByteArray& bytes, qsizetype at, quint32 value) {
    bytes[at] = char(value >> 24);
    bytes[at + 1] = char(value >> 16);
    bytes[at + 2] = char(value >> 8);
    bytes[at + 3] = char(value);
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    putBigEndian32(bytes, 0, value);
    return bytes;
}

// A journal as a write lays it out: segments, each a header at a sector's start and, from the next
// sector on, its records (the page's number, its content before the write, a checksum).
class JournalBuilder {
public:
    JournalBuilder(quint32 pageSize, quint32 sectorSize, quint32 originalPages)
        : pageSize_(pageSize), sectorSize_(sectorSize), originalPages_(originalPages) {}

    // A segment's header at the next sector boundary; its records follow from the sector's end.
    void beginSegment(quint32 records, quint32 nonce) {
        padToSector();
        nonce_ = nonce;
        const char magic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
        bytes_.append(magic, sizeof magic);
        for (quint32 field : {records, nonce, originalPages_, sectorSize_, pageSize_})
            bytes_.append(bigEndian32(field));
        bytes_.append(QByteArray(sectorSize_ - (bytes_.size() % sectorSize_), '\0'));
    }

    // A record of `page`, its checksum the segment's nonce plus every 200th byte of the content
    // counted back from its end, or one off that. Where the content begins in the journal.
    qsizetype addRecord(quint32 page, const QByteArray& content, bool checksumHolds) {
        quint32 sum = nonce_;
        for (qsizetype i = content.size() - 200; i > 0; i -= 200)
            sum += static_cast<unsigned char>(content[i]);
        bytes_.append(bigEndian32(page));
        const qsizetype at = bytes_.size();
        bytes_.append(content);
        bytes_.append(bigEndian32(checksumHolds ? sum : sum + 1));
        return at;
    }

    QByteArray& bytes() { return bytes_; }

private:
    void padToSector() {
        if (bytes_.size() % sectorSize_ != 0)
            bytes_.append(QByteArray(sectorSize_ - bytes_.size() % sectorSize_, '\0'));
    }

    quint32 pageSize_, sectorSize_, originalPages_;
    quint32 nonce_ = 0;
    QByteArray bytes_;
};

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database the engine makes with pages of `pageSize`: page 1 and a page for each of two tables.
QByteArray engineDatabase(const QString& path, quint32 pageSize) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(qPrintable(path), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    const std::string make =
        "PRAGMA page_size = " + std::to_string(pageSize) + "; CREATE TABLE a (x); CREATE TABLE b (x)";
    EXPECT_EQ(sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    const QByteArray bytes = contentOf(path);
    EXPECT_EQ(bytes.size(), 3 * qsizetype(pageSize));
    return bytes;
}

// What the engine does with `journal` beside the database at `path`: a plain connection that may
// write plays it back at its first read. Whether the file's page 1 is then `page1`.
bool enginePlaysBack(const QString& path, const QByteArray& journal, const QByteArray& page1) {
    const QString journalPath = path + QStringLiteral("-journal");
    {
        QFile f(journalPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(journal), journal.size());
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(qPrintable(path), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // The engine took the journal up and is done with it, unless its first byte says it is none.
    EXPECT_EQ(QFileInfo::exists(journalPath), journal.at(0) == '\0');
    return contentOf(path).left(page1.size()) == page1;
}

struct Record {
    Record(quint32 page, bool checksumHolds = true) : page(page), checksumHolds(checksumHolds) {}
    quint32 page;
    bool checksumHolds;
};

struct Segment {
    Segment(std::vector<Record> records, std::optional<quint32> count = std::nullopt)
        : records(std::move(records)), count(count) {}
    std::vector<Record> records;
    std::optional<quint32> count; // what the header says; the number of records when not given
};

struct JournalCase {
    const char* name;
    quint32 pageSize = 1024;
    quint32 sectorSize = 512;
    quint32 originalPages = 3;
    std::vector<Segment> segments;
    qsizetype zeroed = 0;          // the first bytes left zero, as a header never completed is
    quint32 writtenPageSize = 0;   // what the header says instead of the page size
    quint32 writtenSectorSize = 0; // what the header says instead of the sector size
    bool noPageSize = false;       // the header's page size 0, as engines before 3.5.8 wrote it
    qsizetype cut = 0;             // bytes missing at the journal's end
    bool header = true;
    bool firstPage = true;
};

} // namespace

TEST(DatabaseFilesTest, JournalFirstPageIsWhatTheEnginePlaysBack) {
    const quint32 lockingPage512 = 0x40000000 / 512 + 1;
    const JournalCase cases[] = {
        // The header takes a whole sector; the first record begins where the sector ends.
        {.name = "4096-byte sectors", .sectorSize = 4096, .segments = {{{{2}, {1}}}}},
        // A later segment's header sits at the sector boundary after the records before it, with its
        // own count and nonce.
        {.name = "page 1 in a later segment", .segments = {{{{2}}}, {{{3}, {1}}}}},
        // A count of all ones: the records run to the journal's end.
        {.name = "count of all ones", .segments = {{{{2}, {1}}, 0xFFFFFFFFu}}},
        // A count of zero in a journal left behind: its records were never counted, none is played.
        {.name = "count of zero", .segments = {{{{1}}, 0u}}, .firstPage = false},
        // Page 0 is never written: the playback stops at it.
        {.name = "page 0 before page 1", .segments = {{{{0}, {1}}}}, .firstPage = false},
        // Nor is the page of the locking bytes.
        {.name = "locking page before page 1",
         .pageSize = 512,
         .segments = {{{{lockingPage512}, {1}}}},
         .firstPage = false},
        // A record cut short ends the playback.
        {.name = "record cut short", .segments = {{{{2}, {1}}}}, .cut = 100, .firstPage = false},
        // A checksum that fails ends the playback: nothing after it is played back.
        {.name = "checksum failing before page 1", .segments = {{{{2, false}, {1}}}}, .firstPage = false},
        // A page past the file's size before the write is passed over before its checksum is read.
        {.name = "checksum failing past the file's size", .segments = {{{{9, false}, {1}}}}},
        {.name = "64 KiB pages", .pageSize = 65536, .segments = {{{{2}, {1}}}}},
        // A file being made had no page 1 to keep.
        {.name = "file being made", .originalPages = 0, .segments = {{{{1}}}}, .firstPage = false},
        // The magic and the count are written last: a header never completed begins with zeros, and
        // the journal is not taken up.
        {.name = "header never completed",
         .segments = {{{{1}}}},
         .zeroed = 12,
         .header = false,
         .firstPage = false},
        // Page and sector sizes are powers of two, pages from 512 to 65536 bytes, sectors from 32.
        {.name = "page size 1000",
         .segments = {{{{1}}}},
         .writtenPageSize = 1000,
         .header = false,
         .firstPage = false},
        // Engines before 3.5.8 wrote no page size: the engine takes the file's.
        {.name = "page size 0", .segments = {{{{2}, {1}}}}, .noPageSize = true},
        {.name = "sector size 131072",
         .segments = {{{{1}}}},
         .writtenSectorSize = 131072,
         .header = false,
         .firstPage = false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int row = 0;
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("row%1.db").arg(++row));
        const QByteArray database = engineDatabase(path, c.pageSize);
        // Page 1 before the write: the file's own, with another change counter.
        QByteArray page1 = database.left(c.pageSize);
        putBigEndian32(page1, 24, 0x0A0B0C0D);

        JournalBuilder builder(c.pageSize, c.sectorSize, c.originalPages);
        std::optional<qsizetype> page1At;
        quint32 nonce = 0x5EED0001;
        for (const Segment& s : c.segments) {
            builder.beginSegment(s.count.value_or(quint32(s.records.size())), nonce);
            nonce *= 7;
            for (const Record& r : s.records) {
                const QByteArray content = r.page == 1   ? page1
                                           : r.page <= 3 ? database.mid((r.page - 1) * c.pageSize, c.pageSize)
                                                         : QByteArray(c.pageSize, 'Z');
                const qsizetype at = builder.addRecord(r.page, content, r.checksumHolds);
                if (r.page == 1 && !page1At)
                    page1At = at;
            }
        }
        QByteArray& journal = builder.bytes();
        journal.replace(0, c.zeroed, QByteArray(c.zeroed, '\0'));
        if (c.writtenPageSize)
            putBigEndian32(journal, 24, c.writtenPageSize);
        if (c.writtenSectorSize)
            putBigEndian32(journal, 20, c.writtenSectorSize);
        if (c.noPageSize)
            putBigEndian32(journal, 24, 0);
        journal.chop(c.cut);

        const std::optional<platform::JournalHeader> header = platform::readJournalHeader(journal);
        EXPECT_EQ(header.has_value(), c.header);
        if (header) {
            EXPECT_EQ(header->pageSize, c.noPageSize ? 0 : c.pageSize);
            EXPECT_EQ(header->sectorSize, c.sectorSize);
            EXPECT_EQ(header->originalPages, c.originalPages);
        }
        const std::optional<platform::JournalPage> found = platform::journalFirstPage(journal, c.pageSize);
        EXPECT_EQ(found.has_value(), c.firstPage);
        if (found) {
            EXPECT_EQ(found->offset, *page1At);
            EXPECT_EQ(found->content, page1);
        }
        EXPECT_EQ(enginePlaysBack(path, journal, page1), c.firstPage);
    }
}

// A journal's records read as damage on the disk may have changed its header and some of its records:
// those of a file of the file's page size read as its pages past a record that does not, while a
// journal of another page size, or bytes that repeat, never read so.
TEST(DatabaseFilesTest, RecordsReadAsPagesWhateverTheDamage) {
    constexpr quint32 kFilePageSize = 1024;
    constexpr quint32 kFilePages = 20;
    // The header's bytes after the first changed, its sizes, counts and nonce with them.
    const auto garbleHeader = [](QByteArray& journal) {
        for (qsizetype at = 1; at < 28; ++at)
            journal[at] = char(journal[at] ^ 0x5A);
    };
    const auto recordAt = [](int n) { return 512 + n * qsizetype(kFilePageSize + 8); };
    const struct {
        const char* name;
        quint32 pageSize;
        std::vector<quint32> pages; // one segment
        std::function<void(QByteArray&)> damage;
        bool reads;
    } cases[] = {
        {"the header garbled", kFilePageSize, {3, 4, 1}, garbleHeader, true},
        // The reading goes on past a record that fails: the engine's own would stop there.
        {"the first record's checksum failing too",
         kFilePageSize,
         {3, 4, 1},
         [&](QByteArray& journal) {
             garbleHeader(journal);
             journal[recordAt(1) - 1] = char(journal[recordAt(1) - 1] ^ 0x01);
         },
         true},
        {"the first record's page number 0 too",
         kFilePageSize,
         {3, 4, 1},
         [&](QByteArray& journal) {
             garbleHeader(journal);
             journal.replace(recordAt(0), 4, QByteArray(4, '\0'));
         },
         true},
        // Nothing before it gives a nonce: page 1 as the first record reads under its own.
        {"page 1 alone", kFilePageSize, {1}, garbleHeader, true},
        {"another page size", 2048, {3, 4, 1}, [](QByteArray&) {}, false},
        {"another page size, its header garbled", 2048, {3, 4, 5}, garbleHeader, false},
        // Records that repeat the same bytes (sampled bytes and checksums all zero) give back one nonce
        // whoever wrote them.
        {"zeros but for page numbers",
         kFilePageSize,
         {3, 4, 5},
         [&](QByteArray& journal) {
             garbleHeader(journal);
             for (int n = 0; n < 3; ++n)
                 journal.replace(recordAt(n) + 4, kFilePageSize + 4, QByteArray(kFilePageSize + 4, '\0'));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalBuilder builder(c.pageSize, 512, kFilePages);
        builder.beginSegment(quint32(c.pages.size()), 0x5EED0001);
        for (const quint32 page : c.pages)
            builder.addRecord(page, QByteArray(c.pageSize, char('A' + page)), true);
        QByteArray journal = builder.bytes();
        c.damage(journal);
        const platform::ReadBytes read = [&journal](qint64 offset, qint64 length) {
            return journal.mid(offset, length);
        };
        EXPECT_EQ(platform::journalHoldsPagesUnderDamage(read, kFilePageSize, kFilePages), c.reads);
    }
}

TEST(DatabaseFilesTest, DatabaseHeaderReadsTheEnginesFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const quint32 pageSize : {512u, 65536u}) {
        const QByteArray file = engineDatabase(folder.filePath(QString::number(pageSize)), pageSize);
        const auto header = platform::readDatabaseHeader(file);
        ASSERT_TRUE(header.has_value()) << pageSize;
        EXPECT_EQ(header->pageSize, pageSize);
        EXPECT_EQ(header->changeCounter, qFromBigEndian<quint32>(file.constData() + 24));
        if (pageSize == 65536) { // which the two bytes hold as 1
            EXPECT_EQ(file.mid(16, 2), QByteArray("\x00\x01", 2));
        }

        QByteArray odd = file;
        odd[16] = '\x03'; // 1000 bytes: not a power of two
        odd[17] = '\xe8';
        EXPECT_FALSE(platform::readDatabaseHeader(odd).has_value());
    }
}
