#include "RegisterJournals.h"
#include "app/DatabasePlace.h"
#include "app/LeftJournal.h"
#include "platform/DatabaseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

// What the operator reads at a start that found a journal beside a database: each outcome holds the
// few words that say what happened and what to do, and none that would say what is not known.

namespace {

class SettlingWordsTest : public StartsOnARegister {};

// Words that say something only some outcomes may say.
const QString kTakeItAway = QStringLiteral("va tolto");                     // certainly another file's
const QString kNotSaved = QStringLiteral("non è stata salvata");            // a register's write undone
const QString kKeepIt = QStringLiteral("da conservare, non da cancellare"); // may be the file's own
const QString kFromACopy = QStringLiteral("va ripristinato da una copia");  // the file may be half written
const QString kUntouched = QStringLiteral("non è stato applicato né modificato"); // neither file changed
const QString kBackAsItWas = QStringLiteral("è tornato com'era");
const QString kMadeAgain = QStringLiteral("creato di nuovo vuoto");

// Bytes of a file changed in place, as damage on the disk changes them.
void damage(const QString& file, qsizetype at, const QByteArray& bytes) {
    QByteArray content = contentOf(file);
    content.replace(at, bytes.size(), bytes);
    writeContent(file, content);
}

} // namespace

TEST_F(SettlingWordsTest, WhatTheOperatorIsToldHoldsTheWordsOfItsCase) {
    // What a row leaves beside which database, given the register's and the reports database's paths.
    using Leave = std::function<void(const QString& db, const QString& reports, const QString& dir)>;
    const QString spoil = QStringLiteral("UPDATE Anagrafica SET Cognome = hex(randomblob(40))");
    const Leave ownCommitCut = [](const QString& db, const QString&, const QString&) {
        killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
    };
    const Leave reportsWriteCut = [](const QString&, const QString& reports, const QString&) {
        killWriteMidway(reports, {"UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'"}, 5);
    };
    const Leave otherRegisters = [&](const QString& db, const QString&, const QString& dir) {
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        makeRegister(other, 500, 4);
        writeContent(journalOf(db), journalOfHeldWrite(other, {spoil}, 2));
    };
    const Leave otherPageSize = [&](const QString& db, const QString&, const QString& dir) {
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        makeRegister(other, 500, 1, 8192);
        writeContent(journalOf(db), journalOfHeldWrite(other, {spoil}, 2));
    };
    const Leave firstPageHeaderDamaged = [&](const QString& db, const QString&, const QString&) {
        killWriteMidway(db, {spoil});
        damage(journalOf(db), platform::journalFirstPage(contentOf(journalOf(db)))->offset, "R");
    };
    const Leave noPageSize = [&](const QString& db, const QString&, const QString&) {
        killWriteMidway(db, {spoil});
        damage(journalOf(db), 24, QByteArray(4, '\0'));
    };
    const Leave failingTrial = [&](const QString& db, const QString&, const QString&) {
        leaveJournalBehindALaterWrite(db, kRenameAndAdd);
    };
    const Leave scratchNameTaken = [&](const QString& db, const QString&, const QString&) {
        killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
        QDir().mkpath(app::trialPath(db)); // a folder where the scratch copy goes
    };
    const Leave reportsOtherPageSize = [&](const QString&, const QString& reports, const QString& dir) {
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        makeReports(other, 8192);
        writeContent(journalOf(reports),
                     journalOfHeldWrite(
                         other, {"DELETE FROM ReportsIngressiAppoggio WHERE CodiceCliente <= 2000"}, 2));
    };

    enum Copy { NoCopy, RegisterCopy, ReportsCopy }; // where the message says a copy is
    const struct {
        const char* name;
        Leave leave;
        QStringList holds;
        QStringList never;
        Copy copy;
    } rows[] = {
        {"the register's own write undone",
         ownCommitCut,
         {kBackAsItWas, kNotSaved},
         {kTakeItAway, kUntouched},
         RegisterCopy},
        {"the reports database's write undone",
         reportsWriteCut,
         {kBackAsItWas},
         {kNotSaved, kTakeItAway},
         ReportsCopy},
        // Of another page size: none of its records reads as a page of this file.
        {"another page size's journal",
         otherPageSize,
         {kUntouched, kTakeItAway},
         {kNotSaved, kKeepIt, kFromACopy},
         NoCopy},
        // Its page 1 another version's by a change counter no checksum covers: the register's own
        // journal with that counter damaged reads the same.
        {"another register's journal",
         otherRegisters,
         {kUntouched, kFromACopy, kKeepIt},
         {kNotSaved, kTakeItAway},
         NoCopy},
        {"page 1's header damaged",
         firstPageHeaderDamaged,
         {kUntouched, kFromACopy, kKeepIt},
         {kTakeItAway, kNotSaved},
         NoCopy},
        {"no page size", noPageSize, {kUntouched, kFromACopy, kKeepIt}, {kTakeItAway, kNotSaved}, NoCopy},
        {"the trial fails the check",
         failingTrial,
         {QStringLiteral("verifica di integrità"), kFromACopy, kKeepIt},
         {kTakeItAway, kNotSaved},
         NoCopy},
        {"the scratch copy's name taken",
         scratchNameTaken,
         {kUntouched, QStringLiteral(".prova-del-ripristino c'è una cartella")},
         {kTakeItAway, kNotSaved},
         NoCopy},
        {"the reports database made again",
         reportsOtherPageSize,
         {kMadeAgain},
         {kNotSaved, kTakeItAway},
         ReportsCopy},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString dir = caseFolder(QString::fromLatin1(r.name).replace(' ', '-').remove('\''));
        const QString db = databaseIn(dir, app::DatabaseRole::Main);
        const QString reports = databaseIn(dir, app::DatabaseRole::Reports);
        makeRegister(db, 300, 1);
        makeReports(reports);
        r.leave(db, reports, dir);
        dialogs.expectAnyMessage();
        load();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        const QString text = dialogs.messages().front().text;
        for (const QString& words : r.holds)
            EXPECT_TRUE(text.contains(words))
                << "missing \"" << words.toStdString() << "\" in: " << text.toStdString();
        for (const QString& words : r.never)
            EXPECT_FALSE(text.contains(words))
                << "\"" << words.toStdString() << "\" in: " << text.toStdString();
        // The copy is named where there is one, and only there.
        for (const Copy where : {RegisterCopy, ReportsCopy}) {
            const QString copy =
                QDir::toNativeSeparators(app::journalCopyPath(where == RegisterCopy ? db : reports));
            EXPECT_EQ(text.contains(copy), r.copy == where) << text.toStdString();
        }
    }
}
