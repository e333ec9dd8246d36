#pragma once

#include "core/remailers/StatisticsSources.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace nimbrel {

class MessageModel;
struct AppState;

// "Update statistics": fetches the capability list and the statistics table over HTTP(S),
// converts them into RMINFO.TXT and CPMAILERS.TXT and, only when both arrived and were read,
// replaces the two files, reloads the remailer stores and rebuilds the selector. On any
// failure, or on cancel, the old files and stores stay as they were.
//
// With a key ring source, the armoured key ring is fetched as one more part (or alone, when
// neither statistics address is set) and kept for fetchedKeyRing(); nothing here touches a
// key ring of GnuPG.
class StatisticsUpdate : public QObject {
    Q_OBJECT
  public:
    // A part larger than this is not a remailer list.
    static constexpr qint64 MaxPartBytes = qint64(8) * 1024 * 1024;
    // A source that sends nothing for this long has failed.
    static constexpr int TransferTimeoutMs = 60000;

    StatisticsUpdate(AppState& state, MessageModel& message, QObject* parent = nullptr);
    ~StatisticsUpdate() override;

    // Starts the fetch; the outcome comes through finished. Does nothing while one runs.
    void start(const StatisticsSources& sources, const QNetworkProxy& proxy);
    // Stops a running fetch; finished reports the cancel.
    void cancel();
    bool isRunning() const { return !m_parts.empty(); }
    // The key ring of the last successful update; empty when none was fetched.
    const QByteArray& fetchedKeyRing() const { return m_keyRing; }

  signals:
    // Bytes received of all parts, and their total; total is -1 while a size is unknown.
    void progressChanged(qint64 received, qint64 total);
    // succeeded is true when every part arrived and was read, and the remailer files (when
    // fetched) were replaced; message says what happened, or why not.
    void finished(bool succeeded, const QString& message);

  private:
    struct Part {
        QUrl url;
        QNetworkReply* reply = nullptr;
        QByteArray body;
        qint64 received = 0;
        qint64 total = -1;
        bool done = false;
    };

    void fetch(const QUrl& url);
    void onReadyRead(Part& part);
    void onPartFinished(Part& part);
    void reportProgress();
    void install();
    // Replaces RMINFO.TXT and CPMAILERS.TXT and reloads the stores; the report of the update,
    // or nullopt when it failed and finished has said why.
    std::optional<QString> installStatistics();
    void fail(const QString& reason);
    void end(bool updated, const QString& message);
    bool isFetching(const QString& url) const;
    const QByteArray& bodyOf(const QString& url) const;

    AppState& m_state;
    MessageModel& m_message;
    QNetworkAccessManager m_network;
    StatisticsSources m_sources;
    QByteArray m_keyRing;
    std::vector<std::unique_ptr<Part>> m_parts;
};

}  // namespace nimbrel
