#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs the real vopramo-site on a free loopback port with a data folder of its own, for
// end-to-end tests and benchmarks. The binary comes from VOPRAMO_SITE_BIN (CTest sets it).
class SiteProcess {
public:
    SiteProcess();
    ~SiteProcess();

    // Starts the site and waits until it listens. False (with error()) if it did not.
    bool start(const QStringList& extraArgs = {});
    void stop();
    QString baseUrl() const { return _baseUrl; }
    QString dataDir() const { return _dir.path(); }
    QString error() const { return _error; }
    // The running site's process id, for measurements of it; 0 when it is not running.
    qint64 processId() const { return _proc.processId(); }
    static QString binary();

private:
    QTemporaryDir _dir;
    QProcess _proc;
    QString _baseUrl;
    QString _error;
};
