// A desktop secret store for the tests: the Secret Service's D-Bus interface on the session
// bus, holding one login secret for every search, and answering each call only after a delay.
//
//   slow-secret-service DELAY_MS SECRET
//
// It prints "ready" once it owns its name. Secrets travel in the "plain" session algorithm.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTimer>
#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

// Poses as the desktop's secret store on the session bus, with one secret from the command line
// behind it. One virtual object serves the whole path tree: handleMessage() has answer() build the
// reply at once and a timer send it later, so the event loop stays free and overlapping calls wait
// side by side rather than in a queue. main() registers the D-Bus types before any reply carries
// one, and reports ready only when both the object and the name are on the bus.
const QString ServicePath = u"/org/freedesktop/secrets"_s;
const QString ItemPath = u"/org/freedesktop/secrets/collection/login/1"_s;
const QString SessionPath = u"/org/freedesktop/secrets/session/1"_s;
const QString PropertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// The members follow the Secret Service's structure (oayays). D-Bus structures carry no field
// names, so both operators below must keep this order.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Without beginStructure() and endStructure() the four values would go out as separate values
// instead of one struct.
QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// No call handled here brings a Secret in, but qDBusRegisterMetaType() needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretsByItem = QMap<QDBusObjectPath, Secret>;
using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

}  // namespace

// The macro specialises a Qt template, which can't be done inside the anonymous namespace, so that
// is closed above and opened again below.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(SecretsByItem)
Q_DECLARE_METATYPE(Attributes)

namespace {

class SlowSecretService : public QDBusVirtualObject {
  public:
    SlowSecretService(int delayMs, QByteArray secret)
        : m_delayMs(delayMs), m_secret(std::move(secret)) {}

    // A client learns nothing from introspection here and has to know the interface beforehand.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QDBusMessage reply = answer(message);
        // The lambda holds copies, since both references end with this call. Even a delay of 0
        // sends from the event loop, not from here.
        QTimer::singleShot(m_delayMs, [connection, reply]() mutable { connection.send(reply); });
        // True claims the message; on false Qt D-Bus would send an error of its own ahead of the
        // delayed reply.
        return true;
    }

  private:
    QDBusMessage answer(const QDBusMessage& message) const {
        const QString member = message.member();
        if (message.interface() == PropertiesInterface) {
            return properties(message);
        }
        if (member == u"OpenSession"_s) {
            // Clients try an encrypted session first and fall back to plain when it is refused.
            if (message.arguments().value(0).toString() != u"plain"_s) {
                return message.createErrorReply(u"org.freedesktop.DBus.Error.NotSupported"_s,
                                                u"only plain sessions"_s);
            }
            // A plain session has no key exchange data, so the first value is an empty string,
            // wrapped in QDBusVariant to travel as a variant.
            return message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                        QVariant::fromValue(QDBusObjectPath(SessionPath))});
        }
        if (member == u"SearchItems"_s) {
            // Unlocked items come first, locked ones second, so a client sees no need to unlock
            // anything.
            return message.createReply({QVariant::fromValue(Paths{QDBusObjectPath(ItemPath)}),
                                        QVariant::fromValue(Paths{})});
        }
        if (member == u"Unlock"_s) {
            // The path "/" is the protocol's way of saying that no prompt is needed.
            return message.createReply({QVariant::fromValue(Paths{QDBusObjectPath(ItemPath)}),
                                        QVariant::fromValue(QDBusObjectPath(u"/"_s))});
        }
        if (member == u"GetSecrets"_s) {
            return message.createReply(
                {QVariant::fromValue(SecretsByItem{{QDBusObjectPath(ItemPath), secret()}})});
        }
        if (member == u"GetSecret"_s) {
            return message.createReply({QVariant::fromValue(secret())});
        }
        if (member == u"Close"_s) {
            return message.createReply();
        }
        return message.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s,
                                        u"not offered by this store"_s);
    }

    QDBusMessage properties(const QDBusMessage& message) const {
        QVariantMap values;
        // Any path but the service's own gets the item's properties.
        if (message.path() == ServicePath) {
            values.insert(u"Collections"_s, QVariant::fromValue(Paths{}));
        } else {
            values.insert(u"Locked"_s, false);
            values.insert(u"Label"_s, u"login"_s);
            values.insert(u"Attributes"_s, QVariant::fromValue(Attributes{}));
            values.insert(u"Created"_s, QVariant::fromValue(quint64(0)));
            values.insert(u"Modified"_s, QVariant::fromValue(quint64(0)));
        }
        if (message.member() == u"GetAll"_s) {
            return message.createReply(QVariantList{QVariant(values)});
        }
        // Get carries the interface, then the property name. A missing argument gives an empty
        // name, which ends in InvalidArgs below.
        const QString name = message.arguments().value(1).toString();
        if (message.member() == u"Get"_s && values.contains(name)) {
            return message.createReply({QVariant::fromValue(QDBusVariant(values.value(name)))});
        }
        return message.createErrorReply(u"org.freedesktop.DBus.Error.InvalidArgs"_s, name);
    }

    Secret secret() const { return {QDBusObjectPath(SessionPath), {}, m_secret, u"text/plain"_s}; }

    int m_delayMs;
    QByteArray m_secret;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: slow-secret-service DELAY_MS SECRET\n", stderr);
        return 2;
    }
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<SecretsByItem>();
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<Paths>();
    // Text that is not a number converts to 0, that is, no delay.
    SlowSecretService service(QByteArray(argv[1]).toInt(), QByteArray(argv[2]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a client that sees the name already finds something
    // to answer it.
    if (!bus.registerVirtualObject(ServicePath, &service, QDBusConnection::SubPath) ||
        !bus.registerService(u"org.freedesktop.secrets"_s)) {
        std::fprintf(stderr, "slow-secret-service: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    // Output to a pipe is buffered in blocks; without the flush a waiting parent would not see the
    // line while exec() runs.
    std::fflush(stdout);
    return application.exec();
}
