#pragma once
// The engine's own file formats, read from their bytes: the header of a database file and the
// rollback journal a write leaves beside it until its commit. Nothing here opens a file.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace platform {

// The first bytes of a rollback journal: what the engine reads before it plays one back.
struct JournalHeader {
    quint32 records = 0;       // page records in the first segment; all ones: up to the journal's end
    quint32 nonce = 0;         // added into every page's checksum
    quint32 originalPages = 0; // the file's size in pages before the write: 0 for a file being made
    quint32 sectorSize = 0;    // each segment's header takes a sector
    quint32 pageSize = 0;      // 0 in journals of engines before 3.5.8: the file's page size is taken
};
inline constexpr qsizetype kJournalHeaderBytes = 28;

// The journal's header, or nothing when its first bytes are not a journal's whole header (a header
// the writer never completed begins with zeros). No checksum covers it.
std::optional<JournalHeader> readJournalHeader(QByteArrayView journal);

// A journal's bytes from `offset` on, `length` of them (fewer at its end): a journal can be as large
// as the write that left it, so it is read a record at a time.
using ReadBytes = std::function<QByteArray(qint64 offset, qint64 length)>;

// Page 1 as the journal holds it, and where its content begins in the journal.
struct JournalPage {
    qint64 offset = 0;
    QByteArray content;
};

// Page 1 as the journal holds it, when the engine would play it back: segment after segment, each a
// header at a sector's start and its records (the page's number, its content before the write, a
// checksum), up to the first record the engine stops at (cut short, page 0, the page of the locking
// bytes, or a checksum that fails on a page the file had before the write; a page past the file's
// size then is passed over unchecked). Nothing when no such record is page 1. `filePageSize`: the
// page size the engine takes for a journal that gives none (0), the file's.
std::optional<JournalPage> journalFirstPage(const ReadBytes& read, quint32 filePageSize = 0);
// The same over a whole journal in memory.
std::optional<JournalPage> journalFirstPage(QByteArrayView journal, quint32 filePageSize = 0);

// Whether the journal's records read as pages of a file of `filePageSize`-byte pages, its header's
// fields that no checksum covers and some of its records taken as damage on the disk may have changed
// them: its first bytes, counts and nonces whatever they are (a record's checksum is its segment's
// nonce plus the bytes it samples, so each record gives back the nonce it was written with, and the
// records of a segment agree on one), its sector size the one it gives or each other the engine may
// use, the pages numbered up to the file's size in pages before the write or now (`filePages`), and a
// record that does not read passed over. Pages found so show a journal of a file like this one,
// damaged where nothing checks it; nothing reads so in a journal of another page size, nor in bytes
// that are no journal's.
bool journalHoldsPagesUnderDamage(const ReadBytes& read, quint32 filePageSize, quint32 filePages);

// What the first 100 bytes of a database file say of it, which a journal's pages and page 1 are
// checked against.
struct DatabaseHeader {
    quint32 pageSize = 0; // in bytes; the file holds 65536 as 1
    quint32 changeCounter = 0;
};
inline constexpr qsizetype kDatabaseHeaderBytes = 100;

// The header at the start of `bytes` (page 1 or more), or nothing when it is not a database's.
std::optional<DatabaseHeader> readDatabaseHeader(QByteArrayView bytes);

} // namespace platform
