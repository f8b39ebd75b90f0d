#include "DatabaseFiles.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

quint32 bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

constexpr char kJournalMagic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
constexpr char kDatabaseMagic[] = "SQLite format 3"; // and its terminating zero

bool powerOfTwoBetween(quint32 value, quint32 least, quint32 most) {
    return value >= least && value <= most && (value & (value - 1)) == 0;
}

bool startsWithJournalMagic(QByteArrayView bytes) {
    return bytes.size() >= kJournalHeaderBytes &&
           bytes.startsWith(QByteArrayView(kJournalMagic, sizeof kJournalMagic));
}

// The engine's checksum of a page in the journal: the segment's nonce plus every 200th byte,
// counted back from the page's end.
quint32 pageChecksum(quint32 nonce, QByteArrayView page) {
    quint32 sum = nonce;
    for (qsizetype i = page.size() - 200; i > 0; i -= 200)
        sum += static_cast<unsigned char>(page[i]);
    return sum;
}

} // namespace

namespace {

// The header's fields after its first eight bytes.
JournalHeader headerFields(QByteArrayView bytes) {
    JournalHeader header;
    header.records = bigEndian32(bytes.data() + 8);
    header.nonce = bigEndian32(bytes.data() + 12);
    header.originalPages = bigEndian32(bytes.data() + 16);
    header.sectorSize = bigEndian32(bytes.data() + 20);
    header.pageSize = bigEndian32(bytes.data() + 24);
    return header;
}

// Page 1 as the engine would play it back from a journal whose first header is `first`.
std::optional<JournalPage> firstPageAfter(const JournalHeader& first, const ReadBytes& read) {
    // A file being made had no page 1 to keep: the engine plays back no page of its journal.
    if (first.originalPages == 0 || first.pageSize == 0)
        return std::nullopt;
    // The sector and page sizes are the first header's for the whole journal.
    const qint64 sectorSize = first.sectorSize;
    const qint64 pageSize = first.pageSize;
    const qint64 recordBytes = pageSize + 8;
    // The page holding the bytes the engine locks on is never written; the engine stops at it.
    const quint32 lockingPage = quint32(0x40000000 / pageSize) + 1;
    qint64 segment = 0;
    quint32 records = first.records;
    quint32 nonce = first.nonce;
    for (;;) {
        qint64 offset = segment + sectorSize;
        for (qint64 n = 0; records == 0xFFFFFFFFu || n < qint64(records); ++n, offset += recordBytes) {
            const QByteArray record = read(offset, recordBytes);
            // All ones: a journal written without syncing, whose records run to its end.
            if (record.size() < recordBytes)
                return std::nullopt; // the engine stops there
            const quint32 pageNumber = bigEndian32(record.constData());
            if (pageNumber == 0 || pageNumber == lockingPage)
                return std::nullopt; // nor is anything played back from here on
            // A page the file did not have before the write is passed over, its checksum unread.
            if (pageNumber > first.originalPages)
                continue;
            const QByteArrayView page(record.constData() + 4, pageSize);
            if (pageChecksum(nonce, page) != bigEndian32(record.constData() + 4 + pageSize))
                return std::nullopt;
            if (pageNumber == 1)
                return JournalPage{offset + 4, page.toByteArray()};
        }
        // The next segment's header begins at the next sector.
        segment = (offset + sectorSize - 1) / sectorSize * sectorSize;
        const QByteArray next = read(segment, kJournalHeaderBytes);
        if (!startsWithJournalMagic(next))
            return std::nullopt;
        records = bigEndian32(next.constData() + 8);
        nonce = bigEndian32(next.constData() + 12);
    }
}

} // namespace

std::optional<JournalHeader> readJournalHeader(QByteArrayView journal) {
    if (!startsWithJournalMagic(journal))
        return std::nullopt;
    const JournalHeader header = headerFields(journal);
    // A page size of 0: the engine takes the file's.
    if (!powerOfTwoBetween(header.sectorSize, 32, 65536) ||
        (header.pageSize != 0 && !powerOfTwoBetween(header.pageSize, 512, 65536)))
        return std::nullopt;
    return header;
}

std::optional<JournalPage> journalFirstPage(const ReadBytes& read, quint32 filePageSize) {
    std::optional<JournalHeader> first = readJournalHeader(read(0, kJournalHeaderBytes));
    if (!first)
        return std::nullopt;
    if (first->pageSize == 0)
        first->pageSize = filePageSize;
    return firstPageAfter(*first, read);
}

namespace {

// How many records in a row a reading goes through, none of them reading as a page, before it takes
// the journal as not laid out the way it reads it. Damage on a disk reaches a block or a few, a record
// or two of pages of 4 KB, while a reading from where no record begins finds none; a journal can be as
// large as the write that left it, and is never read to its end once for each sector size.
constexpr int kRecordsReadInVain = 32;

// A record whose checksum no nonce known yet passes: the nonce it gives back, and the sum of the bytes
// its checksum samples.
struct UnreadRecord {
    quint32 nonce = 0;
    quint32 sum = 0;
};

// Whether records of a journal, read from the sector `sectorSize` on, `pageSize` bytes a page, read as
// pages of a file of that page size whatever damage did to what no checksum covers and to some of the
// records. The records run up to the journal's end whatever a segment's count says, a segment's header
// met at a sector's start (known by its first bytes) beginning the next segment. A record reads as a
// page when its page number can be one (neither 0, nor the locking page, nor past `mostPages`: no
// write journals a page the file did not have) and its checksum passes under its segment's nonce: the
// one its header gives (the first segment's `firstNonce`, which damage may have changed), or the one
// another record of the segment gives back. A record's checksum is the nonce plus the bytes it
// samples, so the records of a segment agree on the nonce they were written with; bytes that are no
// such records agree by chance only, or where two of them repeat the same bytes (zeros, say), which
// is why the other record must sample other bytes. Page 1 as the journal's first record reads on its
// own, as the engine would play it back under a nonce that is its own. A record that does not read is
// passed over: damage there leaves the records after it as they were.
bool readingHoldsPages(const ReadBytes& read, qint64 sectorSize, qint64 pageSize, quint32 mostPages,
                       quint32 firstNonce) {
    const qint64 recordBytes = pageSize + 8;
    const quint32 lockingPage = quint32(0x40000000 / pageSize) + 1;
    qint64 offset = sectorSize;
    quint32 headerNonce = firstNonce;
    std::vector<UnreadRecord> unread; // this segment's
    bool firstRecord = true;
    for (int inVain = 0; inVain < kRecordsReadInVain;) {
        // The next segment's header, where a sector begins before this record's end.
        const qint64 sector = (offset + sectorSize - 1) / sectorSize * sectorSize;
        if (sector < offset + recordBytes) {
            const QByteArray next = read(sector, kJournalHeaderBytes);
            if (startsWithJournalMagic(next)) {
                headerNonce = bigEndian32(next.constData() + 12);
                unread.clear();
                offset = sector + sectorSize;
                continue;
            }
        }
        const QByteArray record = read(offset, recordBytes);
        if (record.size() < recordBytes)
            return false;
        offset += recordBytes;
        ++inVain;
        const bool first = std::exchange(firstRecord, false);
        const quint32 pageNumber = bigEndian32(record.constData());
        if (pageNumber == 0 || pageNumber == lockingPage || pageNumber > mostPages)
            continue;
        const quint32 sum = pageChecksum(0, QByteArrayView(record.constData() + 4, pageSize));
        const quint32 nonce = bigEndian32(record.constData() + 4 + pageSize) - sum;
        if (nonce == headerNonce || (first && pageNumber == 1) ||
            std::any_of(unread.begin(), unread.end(),
                        [&](const UnreadRecord& other) { return other.nonce == nonce && other.sum != sum; }))
            return true;
        unread.push_back({nonce, sum});
    }
    return false;
}

} // namespace

bool journalHoldsPagesUnderDamage(const ReadBytes& read, quint32 filePageSize, quint32 filePages) {
    const QByteArray head = read(0, kJournalHeaderBytes);
    if (head.size() < kJournalHeaderBytes || !powerOfTwoBetween(filePageSize, 512, 65536))
        return false;
    const JournalHeader first = headerFields(head);
    // The records read from the sector the header gives, then from each other one the engine may use.
    std::vector<qint64> sectors;
    if (powerOfTwoBetween(first.sectorSize, 32, 65536))
        sectors.push_back(first.sectorSize);
    for (qint64 size = 32; size <= 65536; size *= 2)
        if (size != qint64(first.sectorSize))
            sectors.push_back(size);
    const quint32 mostPages = std::max(first.originalPages, filePages);
    return std::any_of(sectors.begin(), sectors.end(), [&](qint64 sectorSize) {
        return readingHoldsPages(read, sectorSize, filePageSize, mostPages, first.nonce);
    });
}

std::optional<JournalPage> journalFirstPage(QByteArrayView journal, quint32 filePageSize) {
    return journalFirstPage(
        [journal](qint64 offset, qint64 length) {
            if (offset >= journal.size())
                return QByteArray();
            return journal.sliced(offset, std::min(length, journal.size() - offset)).toByteArray();
        },
        filePageSize);
}

std::optional<DatabaseHeader> readDatabaseHeader(QByteArrayView bytes) {
    if (bytes.size() < kDatabaseHeaderBytes ||
        !bytes.startsWith(QByteArrayView(kDatabaseMagic, sizeof kDatabaseMagic)))
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const quint32 stored = (quint32(b[16]) << 8) | quint32(b[17]);
    DatabaseHeader header;
    header.pageSize = stored == 1 ? 65536 : stored; // 65536 does not fit the two bytes
    header.changeCounter = bigEndian32(bytes.data() + 24);
    if (!powerOfTwoBetween(header.pageSize, 512, 65536))
        return std::nullopt;
    return header;
}

} // namespace platform
