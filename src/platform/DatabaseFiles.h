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
    quint32 pageSize = 0;
};
inline constexpr qsizetype kJournalHeaderBytes = 28;

// The journal's header, or nothing when its first bytes are not a journal's whole header (a header
// the writer never completed begins with zeros).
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
// size then is passed over unchecked). Nothing when no such record is page 1.
std::optional<JournalPage> journalFirstPage(const ReadBytes& read);
// The same over a whole journal in memory.
std::optional<JournalPage> journalFirstPage(QByteArrayView journal);

// The first 100 bytes of a database file: what a journal is checked against.
struct DatabaseHeader {
    quint32 pageSize = 0; // 65536 is written as 1
    quint32 changeCounter = 0;
};
inline constexpr qsizetype kDatabaseHeaderBytes = 100;

// The header at the start of `bytes` (page 1 or more), or nothing when it is not a database's.
std::optional<DatabaseHeader> readDatabaseHeader(QByteArrayView bytes);

} // namespace platform
