#pragma once
// A test's case run on a folder shared over NFS, as far as locks go: the test executable run again
// in a child process, that test alone, with nfs/NfsFlock.cpp loaded ahead of the C library. No NFS
// server runs here; the shim refuses what the Linux NFS client refuses.
#include <QByteArray>
#include <QString>
#include <string>

namespace nfs {

// What the server does with locks.
enum class Server {
    Answering,       // locks as byte-range locks: an exclusive one needs the file open for writing
    LockManagerDown, // every lock refused (ENOLCK)
};

// The case text the child was started with; empty in the test process itself.
QString childCase();

struct ChildRun {
    bool ended = false; // ended by itself, with a code
    int exitCode = -1;
    QByteArray output; // its standard output and error, together
};

// Runs the test `test` ("Suite.Name") of this executable in a child with `caseText` and the shim
// for `server`, and gives back how it ended and what it wrote.
ChildRun runChild(const QString& test, const QString& caseText, Server server);

// In the child: the line saying what an exclusive lock gives, without waiting, on a file in `dir`
// opened for reading only and on one opened for reading and writing. The parent compares it with
// probeLine() to know the locks are the ones the case claims.
QByteArray probe(const QString& dir);
// The line probe() writes where `server`'s locks are in force.
QByteArray probeLine(Server server);

// The names of the files in `dir`, in order, between commas: what a child left in a shared folder.
std::string filesIn(const QString& dir);

} // namespace nfs
