#include "DatabaseFiles.h"

#include <algorithm>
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

// Where a segment's nonce is taken from: its header, as the engine reads it, or, for a header damage
// may have changed (no checksum covers it), its records. A record's checksum is the nonce plus the
// bytes it samples, so each record gives back the nonce it was written with; the records of a segment
// share one, so the first one checked gives the nonce its further ones are checked against.
enum class Nonces { FromHeaders, FromRecords };

// A segment's nonce, as `nonces` says: none yet where its records give it.
std::optional<quint32> segmentNonce(Nonces nonces, quint32 header) {
    return nonces == Nonces::FromHeaders ? std::optional<quint32>(header) : std::nullopt;
}

// Whether a page passes its checksum (`stored`) under its segment's nonce; a segment without one yet
// takes the page's own.
bool passesChecksum(std::optional<quint32>& nonce, QByteArrayView page, quint32 stored) {
    if (!nonce) {
        nonce = stored - pageChecksum(0, page);
        return true;
    }
    return pageChecksum(*nonce, page) == stored;
}

// Page 1 as the engine would play it back from a journal whose first header is `first`, each
// segment's nonce taken as `nonces` says.
std::optional<JournalPage> firstPageAfter(const JournalHeader& first, const ReadBytes& read, Nonces nonces) {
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
    std::optional<quint32> nonce = segmentNonce(nonces, first.nonce);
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
            if (!passesChecksum(nonce, page, bigEndian32(record.constData() + 4 + pageSize)))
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
        nonce = segmentNonce(nonces, bigEndian32(next.constData() + 12));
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
    return firstPageAfter(*first, read, Nonces::FromHeaders);
}

namespace {

// Page 1 among the records of a journal read as its headers' fields no checksum covers may have been
// damaged: records from the sector `sectorSize` on, each of `pageSize` bytes, up to the journal's end
// whatever a segment's count says, a segment's header met at a sector's start (known by its first
// bytes) beginning the next segment; each segment's nonce given by its records. A page number of 0, of
// the locking page or past `mostPages` (no write journals a page the file did not have), or a checksum
// that fails, ends the reading.
std::optional<JournalPage> firstPageReadToTheEnd(const ReadBytes& read, qint64 sectorSize, qint64 pageSize,
                                                 quint32 mostPages) {
    const qint64 recordBytes = pageSize + 8;
    const quint32 lockingPage = quint32(0x40000000 / pageSize) + 1;
    qint64 offset = sectorSize;
    std::optional<quint32> nonce;
    for (;;) {
        // The next segment's header, where a sector begins before this record's end.
        const qint64 sector = (offset + sectorSize - 1) / sectorSize * sectorSize;
        if (sector < offset + recordBytes) {
            const QByteArray next = read(sector, kJournalHeaderBytes);
            if (startsWithJournalMagic(next)) {
                nonce.reset();
                offset = sector + sectorSize;
                continue;
            }
        }
        const QByteArray record = read(offset, recordBytes);
        if (record.size() < recordBytes)
            return std::nullopt;
        const quint32 pageNumber = bigEndian32(record.constData());
        if (pageNumber == 0 || pageNumber == lockingPage || pageNumber > mostPages)
            return std::nullopt;
        const QByteArrayView page(record.constData() + 4, pageSize);
        if (!passesChecksum(nonce, page, bigEndian32(record.constData() + 4 + pageSize)))
            return std::nullopt;
        if (pageNumber == 1)
            return JournalPage{offset + 4, page.toByteArray()};
        offset += recordBytes;
    }
}

} // namespace

std::optional<JournalPage> journalFirstPageUnderDamage(const ReadBytes& read, quint32 filePageSize,
                                                       quint32 filePages) {
    const QByteArray head = read(0, kJournalHeaderBytes);
    if (head.size() < kJournalHeaderBytes || !powerOfTwoBetween(filePageSize, 512, 65536))
        return std::nullopt;
    const JournalHeader first = headerFields(head);
    // As the engine reads it, the page size the file's and a size before the write of 0 the file's.
    JournalHeader engines = first;
    engines.pageSize = filePageSize;
    if (engines.originalPages == 0)
        engines.originalPages = filePages;
    // Its nonces whatever they are: each segment's given by its records.
    const bool sectorCanBe = powerOfTwoBetween(first.sectorSize, 32, 65536);
    if (sectorCanBe) {
        if (auto page = firstPageAfter(engines, read, Nonces::FromRecords))
            return page;
    }
    // Its counts and its sector size taken as damaged too: the records read to the journal's end from
    // the sector the header gives, then from each other one the engine may use.
    std::vector<qint64> sectors;
    if (sectorCanBe)
        sectors.push_back(first.sectorSize);
    for (qint64 size = 32; size <= 65536; size *= 2)
        if (size != qint64(first.sectorSize))
            sectors.push_back(size);
    const quint32 mostPages = std::max(first.originalPages, filePages);
    for (const qint64 sectorSize : sectors) {
        if (auto page = firstPageReadToTheEnd(read, sectorSize, filePageSize, mostPages))
            return page;
    }
    return std::nullopt;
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
