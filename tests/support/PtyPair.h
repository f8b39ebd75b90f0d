#pragma once
// A pseudo-terminal pair standing in for a serial cable: the program opens the slave side by its
// path (through a mapped port number), a simulated device drives the master side. The pair keeps a
// descriptor of the slave open, so the line's settings (the speed the program chose) can be read and
// the master never sees the line hang up between the program's openings.
#include <QByteArray>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    const QString& slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    // The speed the slave side is set to now, in baud (0 when unknown).
    int slaveSpeed() const;
    // Waits up to `ms` for bytes on the master side and returns what is there.
    QByteArray readMaster(int ms) const;
    void writeMaster(const QByteArray& bytes) const;
    // Closes the master side, as a cable pulled out or an adapter removed: the program's side of the
    // line fails from then on.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
