#include "HeldLock.h"

#include <QStringList>

HeldLock::HeldLock(const QString& databasePath, Kind kind) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        QStringLiteral(HOLD_LOCK_PROGRAM),
        {databasePath, kind == Exclusive ? QStringLiteral("EXCLUSIVE") : QStringLiteral("IMMEDIATE")});
    // Long waits end as soon as the line comes.
    while (m_process.waitForReadyRead(60000))
        if (m_process.canReadLine()) {
            m_held = m_process.readLine().trimmed() == "held";
            break;
        }
}

HeldLock::~HeldLock() {
    if (m_process.state() == QProcess::Running)
        release();
}

bool HeldLock::release() {
    if (m_process.state() != QProcess::Running)
        return false;
    m_process.write("\n");
    m_process.closeWriteChannel();
    m_process.waitForFinished(60000);
    const bool all = m_held && m_process.readAllStandardOutput().contains("still-held");
    m_held = false;
    return all;
}

bool anotherProcessWritesAtOnce(const QString& databasePath, QString* why) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(HOLD_LOCK_PROGRAM), {databasePath, QStringLiteral("WRITE-NOW")});
    writer.closeWriteChannel();
    writer.waitForFinished(60000);
    const QString said = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    if (said == QLatin1String("written") && writer.exitCode() == 0)
        return true;
    if (why)
        *why = said.isEmpty() ? QStringLiteral("the writer said nothing") : said;
    return false;
}
