#include "core/remailers/StatisticsUpdate.h"

#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsFormats.h"
#include "core/state/AppState.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>

namespace nimbrel {

namespace {

const QString FilesKept = QStringLiteral("  The remailer files were not changed.");

// Leaves problem alone when the address is good, so the caller can check several and test it once;
// a later bad address replaces the message of an earlier one. The returned text is the form QUrl
// prints, which isFetching() and bodyOf() later compare with the address of each part.
QString checkedUrl(const QString& given, const char* part, QString& problem) {
    const QString text = given.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty()) {
        problem = QStringLiteral("No address is set for the %1.").arg(QLatin1String(part));
    } else if (!url.isValid() || url.host().isEmpty() ||
               (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        problem = QStringLiteral("The address of the %1 is not an http or https address: %2")
                      .arg(QLatin1String(part), text);
    }
    return url.toString();
}

// A file written to its side before anything is renamed, so that either both files are
// replaced or neither is.
struct PendingFile {
    QString name;
    QByteArray content;
    // Held by pointer because a QSaveFile can be neither copied nor moved, while the vector has to
    // move its elements.
    std::unique_ptr<QSaveFile> file;
    QByteArray previous;
};

// Writes every file beside its old one, then renames them over the old ones. When a rename
// fails, the files already replaced get their old contents back. "" on success.
QString replaceFiles(const QString& directory, std::vector<PendingFile>& files) {
    for (PendingFile& pending : files) {
        const QString path = joinPath(directory, pending.name);
        QFile old(path);
        if (old.open(QIODevice::ReadOnly)) {
            pending.previous = old.readAll();
        }
        // QSaveFile writes to a temporary file and discards it when destroyed without a commit, so
        // the early return below leaves the old files untouched.
        pending.file = std::make_unique<QSaveFile>(path);
        if (!pending.file->open(QIODevice::WriteOnly) ||
            pending.file->write(pending.content) != pending.content.size()) {
            return pending.name + QStringLiteral(": ") + pending.file->errorString();
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files.at(i).file->commit()) {
            QString reason =
                files.at(i).name + QStringLiteral(": ") + files.at(i).file->errorString();
            // Stops before i, because the file whose commit failed still has its old contents.
            // With two files, a failure of the second restores the first.
            for (std::size_t k = 0; k < i; ++k) {
                QSaveFile restore(joinPath(directory, files.at(k).name));
                if (restore.open(QIODevice::WriteOnly)) {
                    restore.write(files.at(k).previous);
                    restore.commit();
                }
            }
            return reason;
        }
    }
    return QString();
}

}  // namespace

StatisticsUpdate::StatisticsUpdate(AppState& state, MessageModel& message, QObject* parent)
    : QObject(parent), m_state(state), m_message(message) {}

StatisticsUpdate::~StatisticsUpdate() {
    // Aborting a reply emits its finished signal at once. Without the disconnect, onPartFinished
    // would run on an object that is being destroyed.
    for (const std::unique_ptr<Part>& part : m_parts) {
        if (part->reply) {
            part->reply->disconnect(this);
            part->reply->abort();
        }
    }
}

void StatisticsUpdate::start(const StatisticsSources& sources, const QNetworkProxy& proxy) {
    if (isRunning()) {
        return;
    }
    QString problem;
    // Cleared before the addresses are checked, so fetchedKeyRing() is empty after a refused start
    // too.
    m_keyRing.clear();
    m_sources = {};
    // A key ring source alone fetches only the key ring.
    const bool keyRingOnly = sources.capabilitiesUrl.trimmed().isEmpty() &&
                             sources.statisticsUrl.trimmed().isEmpty() &&
                             !sources.keyRingUrl.trimmed().isEmpty();
    // With all three addresses empty this branch still runs and reports the missing ones. It also
    // refuses a lone statistics address, so later code may take it that both are set or neither
    // is.
    if (!keyRingOnly) {
        m_sources.capabilitiesUrl = checkedUrl(sources.capabilitiesUrl, "capability list", problem);
        m_sources.statisticsUrl = checkedUrl(sources.statisticsUrl, "statistics table", problem);
    }
    if (!sources.keyRingUrl.trimmed().isEmpty()) {
        m_sources.keyRingUrl = checkedUrl(sources.keyRingUrl, "key ring", problem);
    }
    if (!problem.isEmpty()) {
        // This is emitted before start() returns, so the receiver has to be connected beforehand.
        emit finished(false, problem + FilesKept);
        return;
    }
    m_network.setProxy(proxy);
    for (const QString& url :
         {m_sources.capabilitiesUrl, m_sources.statisticsUrl, m_sources.keyRingUrl}) {
        // fetch() adds its part at once, so a page named by two sources is found here the second
        // time and requested once.
        if (!url.isEmpty() && !isFetching(url)) {
            fetch(QUrl(url));
        }
    }
    reportProgress();
}

void StatisticsUpdate::fetch(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    // A redirect may not go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    auto part = std::make_unique<Part>();
    part->url = url;
    part->reply = m_network.get(request);
    // The handlers keep a reference to the Part itself. It stays valid when m_parts grows, because
    // the vector moves the pointers and not the parts they own.
    Part& p = *part;
    m_parts.push_back(std::move(part));
    connect(p.reply, &QNetworkReply::readyRead, this, [this, &p] { onReadyRead(p); });
    connect(p.reply, &QNetworkReply::downloadProgress, this, [this, &p](qint64 got, qint64 total) {
        p.received = got;
        p.total = total;
        reportProgress();
    });
    connect(p.reply, &QNetworkReply::finished, this, [this, &p] { onPartFinished(p); });
}

void StatisticsUpdate::onReadyRead(Part& part) {
    part.body += part.reply->readAll();
    // Checked on each chunk, so an oversized page is stopped while it arrives. fail() destroys
    // part, so its message is built first and nothing may follow the call.
    if (part.body.size() > MaxPartBytes) {
        fail(part.url.toString() +
             QStringLiteral(" sends more than %1 MB, which is no remailer list.")
                 .arg(MaxPartBytes / (qint64(1024) * 1024)));
    }
}

void StatisticsUpdate::onPartFinished(Part& part) {
    QNetworkReply* reply = part.reply;
    part.body += reply->readAll();
    // A null reply tells end() that there is nothing left to abort. deleteLater() is needed
    // because this runs inside a signal of the reply, which stays usable until control is back in
    // the event loop.
    part.reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer came, as with a refused connection, and is left to the
    // error test below. The status goes first because Qt reports a 404 as an error as well, and
    // the number says more.
    if (status != 0 && status != 200) {
        fail(QStringLiteral("Couldn't fetch ") + part.url.toString() +
             QStringLiteral(": the server answered %1.").arg(status));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("Couldn't fetch ") + part.url.toString() + QStringLiteral(": ") +
             reply->errorString() + u'.');
        return;
    }
    part.done = true;
    for (const std::unique_ptr<Part>& p : m_parts) {
        if (!p->done) {
            return;
        }
    }
    install();
}

void StatisticsUpdate::reportProgress() {
    qint64 received = 0;
    qint64 total = 0;
    for (const std::unique_ptr<Part>& part : m_parts) {
        received += part->received;
        // One unknown size makes the sum unknown, and -1 then sticks: sizes 1000 and 2500 give
        // 3500, but 1000 and -1 give -1 in either order.
        total = (part->total < 0 || total < 0) ? -1 : total + part->total;
    }
    emit progressChanged(received, total);
}

bool StatisticsUpdate::isFetching(const QString& url) const {
    return std::any_of(m_parts.begin(), m_parts.end(), [&url](const std::unique_ptr<Part>& part) {
        return part->url.toString() == url;
    });
}

const QByteArray& StatisticsUpdate::bodyOf(const QString& url) const {
    for (const std::unique_ptr<Part>& part : m_parts) {
        if (part->url.toString() == url) {
            return part->body;
        }
    }
    // Callers must pass a non-empty address from m_sources while the parts still exist; any other
    // argument is undefined behaviour.
    Q_UNREACHABLE();
}

void StatisticsUpdate::install() {
    // The key ring is looked at first, so that a page that is no key ring leaves the remailer
    // files as they were too.
    if (!m_sources.keyRingUrl.isEmpty() &&
        !bodyOf(m_sources.keyRingUrl).contains("-----BEGIN PGP PUBLIC KEY BLOCK-----")) {
        fail(QStringLiteral("The key ring at ") + m_sources.keyRingUrl +
             QStringLiteral(" holds no armoured PGP public key block."));
        return;
    }
    QString message = QStringLiteral("The remailer key ring was fetched.");
    if (!m_sources.capabilitiesUrl.isEmpty()) {
        const std::optional<QString> report = installStatistics();
        // By now finished has been emitted and the parts are gone, so nothing below may run.
        if (!report) {
            return;
        }
        message = *report;
    }
    if (!m_sources.keyRingUrl.isEmpty()) {
        m_keyRing = bodyOf(m_sources.keyRingUrl);
    }
    end(true, message);
}

std::optional<QString> StatisticsUpdate::installStatistics() {
    const ConvertedFile capabilities = ConvertCapabilityList(bodyOf(m_sources.capabilitiesUrl));
    const ConvertedFile statistics = ConvertStatisticsTable(bodyOf(m_sources.statisticsUrl));
    for (const ConvertedFile* file : {&capabilities, &statistics}) {
        if (!file->error.isEmpty()) {
            fail(QStringLiteral("The fetched text could not be read: ") + file->error + u'.');
            return std::nullopt;
        }
    }
    std::vector<PendingFile> files;
    files.push_back({QStringLiteral("RMINFO.TXT"), capabilities.content, nullptr, {}});
    files.push_back({QStringLiteral("CPMAILERS.TXT"), statistics.content, nullptr, {}});
    if (const QString problem = replaceFiles(m_state.ProgramDirectory, files); !problem.isEmpty()) {
        fail(QStringLiteral("Couldn't write ") + problem + u'.');
        return std::nullopt;
    }
    // The stores are read back from the new files, as start-up reads them, so the window shows
    // exactly what the next start will show.
    AppState loaded = m_state;
    try {
        LoadRemailerList(loaded);
        LoadRemailerCaps(loaded);
    } catch (const RuntimeFailure& failure) {
        end(false, QStringLiteral("The new remailer files could not be read back: ") +
                       failure.description());
        return std::nullopt;
    }
    m_state.Label9 = loaded.Label9;
    m_state.List1 = loaded.List1;
    m_state.RemailerCaps = loaded.RemailerCaps;
    m_state.RemailerCapsCount = loaded.RemailerCapsCount;
    FilterRemailerList(m_message, m_state);

    QString message = QStringLiteral(
                          "The remailer statistics were updated: %1 remailers, %2 "
                          "capability lines.")
                          .arg(statistics.count)
                          .arg(capabilities.count);
    if (statistics.tooWide > 0) {
        message += QStringLiteral(
                       "  %1 remailers were left out: their addresses are longer than "
                       "%2 characters.")
                       .arg(statistics.tooWide)
                       .arg(AddressColumnWidth);
    }
    const auto skippedNote = [&message](const ConvertedFile& file, const char* part) {
        if (file.skipped > 0) {
            message +=
                QStringLiteral("  %1 %2 of the %3 could not be read and %4 left out")
                    .arg(file.skipped)
                    .arg(file.skipped == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                    .arg(QLatin1String(part))
                    .arg(file.skipped == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
                SkippedLinesText(file) + u'.';
        }
    };
    skippedNote(capabilities, "capability list");
    skippedNote(statistics, "statistics table");
    return message;
}

void StatisticsUpdate::cancel() {
    if (isRunning()) {
        fail(QStringLiteral("The update was cancelled."));
    }
}

void StatisticsUpdate::fail(const QString& reason) {
    end(false, reason + FilesKept);
}

void StatisticsUpdate::end(bool updated, const QString& message) {
    for (const std::unique_ptr<Part>& part : m_parts) {
        // Disconnecting first matters: abort() emits finished at once, which would lead back
        // through onPartFinished and fail() into this loop.
        if (part->reply) {
            part->reply->disconnect(this);
            part->reply->abort();
            part->reply->deleteLater();
        }
    }
    // Cleared before the signal, so that isRunning() is false in the receiver and it may call
    // start() again straight away.
    m_parts.clear();
    emit finished(updated, message);
}

}  // namespace nimbrel
