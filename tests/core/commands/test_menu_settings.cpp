/*
 * Checks that menu options survive the trip between an INI file and the program's state, and that
 * a save touches nothing it should leave alone. Most tests write raw INI text, build a Program on
 * that path, call LoadMenuSettings and compare the checked items, the state values and the
 * recorded prompts. The save tests go the other way and compare the file's exact bytes or the
 * error boxes shown. A save needs a load before it on the same Program, whereas storing the window
 * placement does not. The tests share just a temporary directory and the INI path, both renewed
 * before a test or data row runs.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/commands/MenuSettings.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/WindowGeometry.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// This order matters: the helpers walk the list from front to back, so expected lists of checked
// or visible items must be written in the same sequence. The last item is spelled differently from
// its INI key, USENETAnonSend.
const QStringList NewsItems{u"USENETNone"_s, u"USENETXAnon"_s, u"USENETGate"_s,
                            u"UseNetAnonSend"_s};
const QStringList TypeItems{u"RemailersCP"_s, u"RemailersAnonSend"_s, u"RemailersXAnon"_s};

QString entry(const char* address, const char* stats) {
    return QString::fromLatin1(address).leftJustified(33) + QLatin1String(stats);
}

// Reports whatever its fields hold, so a test can pose any window state and size without a real
// window.
struct FixedWindow : WindowGeometry {
    State state = State::Normal;
    int top = 0, left = 0, width = 0, height = 0;
    State windowState() const override { return state; }
    int topTwips() const override { return top; }
    int leftTwips() const override { return left; }
    int widthTwips() const override { return width; }
    int heightTwips() const override { return height; }
};

// The program as start-up leaves it just before the menu options are restored.
struct Program {
    // Fills the state before a test calls the loader. The settings path must be set here, since
    // the store works on this same state object.
    explicit Program(const QString& settingsFile) {
        state.SettingsFilePath = settingsFile;
        // The two entries pair up with the two capability lines below: the first offers pgp and
        // latent, the second neither. Restored options can therefore drop one remailer from the
        // selector and keep the other.
        state.List1 = {entry("one@example.net", "  0:10:00 99.00%"),
                       entry("two@example.org", "  1:00:00 90.00%")};
        state.RemailerCaps = {u"<one@example.net> cpunk pgp latent"_s,
                              u"<two@example.org> cpunk eric"_s};
        // The count is held apart from the list, so it must be changed together with the number of
        // capability lines.
        state.RemailerCapsCount = 2;
        // Starts with the gateway route shown and the other two hidden. Rows that expect no change
        // of visibility rely on exactly this setup.
        message.setVisible(u"USENETGate"_s, true);
        message.setVisible(u"USENETXAnon"_s, false);
        message.setVisible(u"UseNetAnonSend"_s, false);
    }
    // Declaration order is construction order: the store binds to the state and the prompts, and
    // the menu binds to the four members before it. Moving either one up would hand it references
    // to objects not yet constructed.
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    SettingsStore settings{state, prompts};
    MenuSettings menu{state, message, settings, prompts};
};

// Returns the checked items in the order of the given list, not in the order they were checked,
// which keeps the comparisons stable.
QStringList checkedOf(const PlainMessage& message, const QStringList& items) {
    QStringList checked;
    for (const QString& item : items) {
        if (message.isChecked(item)) {
            checked.append(item);
        }
    }
    return checked;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, whose rows it runs one by one. The private helpers below are not slots, so they are not
// taken for tests.
class TestMenuSettings : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void pgpOptions_data();
    void pgpOptions();
    void remailerType_data();
    void remailerType();
    void remailerOptionsAndSelector();
    void storedRemailer_data();
    void storedRemailer();
    void textsLoadedAndCut();
    void newsRoute_data();
    void newsRoute();
    void anonSendSavedAndRestored();
    void storedMarkersReadAsEmpty_data();
    void storedMarkersReadAsEmpty();
    void saveWritesInOrder();
    void saveAfterALoadErrorKeepsTheStoredOptions();
    void saveReportsEachFailedKeyInOrder();
    void windowPlacement_data();
    void windowPlacement();

  private:
    void writeIni(const QByteArray& content);
    QByteArray iniBytes() const;

    // Owns the directory on disk; replacing or destroying the object removes the directory with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
};

// Qt Test calls this before a test function and again before each further data row, so no INI file
// carries over. The path is only named here; until a test writes it, the loader meets a missing
// file.
void TestMenuSettings::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(u"NIMBREL.INI"_s);
}

// Opens without text mode, so the bytes, including CRLF, reach the disk exactly as given. The file
// is closed on return, before a Program reads it.
void TestMenuSettings::writeIni(const QByteArray& content) {
    QFile file(m_ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An unreadable or missing file gives an empty array, so a comparison with expected content then
// fails instead of stopping here.
QByteArray TestMenuSettings::iniBytes() const {
    QFile file(m_ini);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestMenuSettings::pgpOptions_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<int>("obscurity");
    QTest::addColumn<int>("windowStyle");
    QTest::addColumn<QString>("pif");
    const QStringList none;
    // With nothing stored the loader must still supply values: obscurity 0, window style 1 and the
    // plain pif name.
    QTest::newRow("nothing stored") << QByteArray() << none << 0 << 1 << u"nmpgp.pif"_s;
    QTest::newRow("all true")
        << QByteArray(
               "PGPSelf=true\r\nPGPMultiple=true\r\nPGPObscurity=true\r\nPGPMin=true\r\n"
               "PGPClose=true\r\nPGPEyes=true\r\n")
        << QStringList{u"PGPSelf"_s, u"PGPMultiple"_s, u"PGPObscurity"_s,
                       u"PGPMin"_s,  u"PGPClose"_s,    u"PGPEyes"_s}
        << 1 << 2 << u"nmpgpx.pif"_s;
    // The match is exact: "True", "TRUE", "1" and "yes" all count as off, just like "false".
    // Accepting another spelling would change what existing files mean.
    QTest::newRow("other spellings check nothing")
        << QByteArray(
               "PGPSelf=True\r\nPGPObscurity=TRUE\r\nPGPMin=1\r\nPGPClose=yes\r\n"
               "PGPEyes=false\r\n")
        << none << 0 << 1 << u"nmpgp.pif"_s;
    // PGPMin by itself moves the window style from 1 to 2 while the pif name stays nmpgp.pif, so
    // the two results must not be tied together.
    QTest::newRow("minimised only") << QByteArray("PGPMin=true\r\nPGPClose=\r\n")
                                    << QStringList{u"PGPMin"_s} << 0 << 2 << u"nmpgp.pif"_s;
}

void TestMenuSettings::pgpOptions() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, checked);
    QFETCH(int, obscurity);
    QFETCH(int, windowStyle);
    QFETCH(QString, pif);
    writeIni("[PGP Info]\r\n" + stored);
    Program p(m_ini);
    // A leftover value shows that the loader assigns the name even on the rows where no option is
    // on; otherwise "stale" would survive.
    p.state.PifName = u"stale"_s;
    p.menu.LoadMenuSettings();
    const QStringList items{u"PGPSelf"_s, u"PGPMultiple"_s, u"PGPObscurity"_s,
                            u"PGPMin"_s,  u"PGPClose"_s,    u"PGPEyes"_s};
    QCOMPARE(checkedOf(p.message, items), checked);
    QCOMPARE(p.state.ObscurityOn, obscurity);
    QCOMPARE(p.state.PgpWindowStyle, windowStyle);
    QCOMPARE(p.state.PifName, pif);
    // The loader leaves "Encrypt to remailer(s)" enabled even with Obscurity on.
    QVERIFY(p.message.isEnabled(u"RemailersPGP"_s));
    // Loading stays silent, also when keys are missing or hold unknown spellings.
    QVERIFY(p.prompts.records.isEmpty());
}

void TestMenuSettings::remailerType_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("advancedEnabled");
    QTest::addColumn<QString>("newsRoute");  // the one route item shown, when a type was stored
    const QString gate = u"USENETGate"_s;
    // An empty route means the row makes no claim about route visibility. Here no type was stored,
    // yet the loader still ends with RemailersCP checked and type 1.
    QTest::newRow("nothing stored") << QByteArray() << u"RemailersCP"_s << 1 << true << QString();
    QTest::newRow("Cypherpunk") << QByteArray("RemailersCP=true\r\n") << u"RemailersCP"_s << 1
                                << true << gate;
    QTest::newRow("Anon-Send")
        << QByteArray("RemailersCP=\r\nRemailersAnonSend=true\r\nRemailersXAnon=\r\n")
        << u"RemailersAnonSend"_s << 2 << false << u"UseNetAnonSend"_s;
    QTest::newRow("X-Anon") << QByteArray("RemailersXAnon=true\r\n") << u"RemailersXAnon"_s << 3
                            << false << u"USENETXAnon"_s;
    // Two types stored as true still end as one checked item. RemailersCP would give type 1, but
    // RemailersAnonSend comes later and leaves type 2, with the advanced options disabled and its
    // own news route shown.
    QTest::newRow("last of several wins")
        << QByteArray("RemailersCP=true\r\nRemailersAnonSend=true\r\n") << u"RemailersAnonSend"_s
        << 2 << false << u"UseNetAnonSend"_s;
    // "True" is not taken as on, so the row falls back to RemailersCP and type 1, the same result
    // as with nothing stored.
    QTest::newRow("capital T ignored") << QByteArray("RemailersCP=\r\nRemailersXAnon=True\r\n")
                                       << u"RemailersCP"_s << 1 << true << QString();
}

void TestMenuSettings::remailerType() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, checked);
    QFETCH(int, type);
    QFETCH(bool, advancedEnabled);
    writeIni("[Remailer Info]\r\n" + stored);
    Program p(m_ini);
    p.menu.LoadMenuSettings();
    // Comparing with a one-element list also proves that the other two types are unchecked, as the
    // menu items exclude one another.
    QCOMPARE(checkedOf(p.message, TypeItems), QStringList{checked});
    QCOMPARE(p.state.RemailerType, type);
    QCOMPARE(p.message.isEnabled(u"OptionsAdv"_s), advancedEnabled);
    QFETCH(QString, newsRoute);
    if (!newsRoute.isEmpty()) {
        const QStringList routes{u"USENETGate"_s, u"UseNetAnonSend"_s, u"USENETXAnon"_s};
        QStringList shown;
        for (const QString& route : routes) {
            if (p.message.isVisible(route)) {
                shown.append(route);
            }
        }
        // The list must hold the expected route and nothing else, so a route left visible from the
        // starting setup fails the test as well.
        QCOMPARE(shown, QStringList{newsRoute});
    }
}

void TestMenuSettings::remailerOptionsAndSelector() {
    // RemailersCut is spelled "True" and RemailersHash is empty, so neither may become checked;
    // just the two exact "true" values count.
    writeIni(
        "[Remailer Info]\r\nRemailersPGP=true\r\nRemailersLatent=true\r\nRemailersCut=True\r\n"
        "RemailersHash=\r\n");
    Program p(m_ini);
    p.menu.LoadMenuSettings();
    const QStringList options{u"RemailersPGP"_s, u"RemailersCut"_s, u"RemailersLatent"_s,
                              u"RemailersHash"_s, u"RemailersPost"_s};
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the comma in the list.
    QCOMPARE(checkedOf(p.message, options), (QStringList{u"RemailersPGP"_s, u"RemailersLatent"_s}));
    // The selector was rebuilt from the restored options: only "one" offers pgp and latent.
    QCOMPARE(p.message.selectorItems(), (QStringList{u"none"_s, u"chain"_s, p.state.List1.at(0)}));
    QCOMPARE(p.message.selectorText(), u"none"_s);
}

void TestMenuSettings::storedRemailer_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    const QString two = entry("two@example.org", "  1:00:00 90.00%");
    QTest::newRow("whole entry") << two << two;
    QTest::newRow("chain") << u"chain"_s << u"chain"_s;
    // Same address, newer statistics: the stored line no longer equals an entry in the selector,
    // so the choice falls back to "none". The address alone, or a change of case, is not enough
    // either.
    QTest::newRow("statistics changed since")
        << entry("two@example.org", "  2:00:00 80.00%") << u"none"_s;
    QTest::newRow("address only") << u"two@example.org"_s << u"none"_s;
    QTest::newRow("other case") << u"CHAIN"_s << u"none"_s;
    QTest::newRow("empty") << QString() << u"none"_s;
}

void TestMenuSettings::storedRemailer() {
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    {
        // Writes the value through a separate store with its own state, so the Program below finds
        // it in the file alone. No option is stored with it, so the selector is not narrowed and
        // the second remailer can be found.
        AppState state;
        state.SettingsFilePath = m_ini;
        ScriptedPrompts prompts;
        SettingsStore(state, prompts).WriteSetting(u"Remailer Info"_s, u"Remailer"_s, stored);
    }
    Program p(m_ini);
    p.menu.LoadMenuSettings();
    QCOMPARE(p.message.selectorText(), selected);
}

void TestMenuSettings::textsLoadedAndCut() {
    const QByteArray longCut(200, '-');
    // The cut marks are 200 characters long and the latent time has a blank on both sides. Loading
    // keeps the first 126 characters of the one and trims the other to "+2:00".
    writeIni("[Remailer Info]\r\nCutMarks=" + longCut + "\r\nLatent= +2:00 \r\n");
    Program p(m_ini);
    p.state.Cutmarks = u"old"_s;
    p.menu.LoadMenuSettings();
    QCOMPARE(p.state.Cutmarks, QString(126, u'-'));
    QCOMPARE(p.state.LatentTime, u"+2:00"_s);
}

void TestMenuSettings::newsRoute_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("visible");
    // The gateway rows expect this list too, as the gateway is visible from the start. The rows
    // for X-Anon and Anon-Send show that choosing either swaps the gateway item for its own.
    const QStringList startVisibility{u"USENETNone"_s, u"USENETGate"_s};
    QTest::newRow("nothing stored") << QByteArray() << u"USENETNone"_s << 0 << startVisibility;
    QTest::newRow("None") << QByteArray("USENETNone=true\r\n") << u"USENETNone"_s << 0
                          << startVisibility;
    QTest::newRow("X-Anon") << QByteArray("USENETNone=\r\nUSENETXAnon=true\r\n") << u"USENETXAnon"_s
                            << 3 << QStringList{u"USENETNone"_s, u"USENETXAnon"_s};
    QTest::newRow("gateway") << QByteArray("USENETGate=true\r\n") << u"USENETGate"_s << 4
                             << startVisibility;
    // The key USENETAnonSend checks the item named UseNetAnonSend. The loader must map between the
    // two spellings, and so must a save.
    QTest::newRow("Anon-Send") << QByteArray("USENETAnonSend=true\r\n") << u"UseNetAnonSend"_s << 2
                               << QStringList{u"USENETNone"_s, u"UseNetAnonSend"_s};
    QTest::newRow("later key wins") << QByteArray("USENETXAnon=true\r\nUSENETGate=true\r\n")
                                    << u"USENETGate"_s << 4 << startVisibility;
    // With both keys true, X-Anon ends up checked with type 3, and its item is shown in place of
    // the gateway.
    QTest::newRow("None after X-Anon keeps X-Anon shown")
        << QByteArray("USENETNone=true\r\nUSENETXAnon=true\r\n") << u"USENETXAnon"_s << 3
        << QStringList{u"USENETNone"_s, u"USENETXAnon"_s};
    QTest::newRow("True is not true") << QByteArray("USENETNone=\r\nUSENETGate=True\r\n")
                                      << u"USENETNone"_s << 0 << startVisibility;
}

void TestMenuSettings::newsRoute() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, checked);
    QFETCH(int, type);
    QFETCH(QStringList, visible);
    writeIni("[News Posters]\r\n" + stored);
    Program p(m_ini);
    p.menu.LoadMenuSettings();
    // One checked item is expected on every row, so falling back to USENETNone covers both an
    // empty section and a value that is not understood.
    QCOMPARE(checkedOf(p.message, NewsItems), QStringList{checked});
    QCOMPARE(p.state.NewsPostType, type);
    QStringList shown;
    for (const QString& item : NewsItems) {
        if (p.message.isVisible(item)) {
            shown.append(item);
        }
    }
    QCOMPARE(shown, visible);
}

void TestMenuSettings::anonSendSavedAndRestored() {
    {
        Program p(m_ini);
        // The load has to come first even though no file exists yet, because a save without a load
        // before it is refused.
        p.menu.LoadMenuSettings();
        // As the Remailers menu's Anon-Send command leaves the items.
        p.message.setChecked(u"RemailersCP"_s, false);
        p.message.setChecked(u"RemailersAnonSend"_s, true);
        p.menu.SaveMenuSettings();
    }
    const QByteArray ini = iniBytes();
    // The leading line break ties the match to a whole line. An unchecked item is written as a key
    // with an empty value instead of being left out, which replaces an older "true".
    QVERIFY(ini.contains("\r\nRemailersCP=\r\n"));
    QVERIFY(ini.contains("\r\nRemailersAnonSend=true\r\n"));
    QVERIFY(ini.contains("\r\nRemailersXAnon=\r\n"));

    // A second Program on the same path knows nothing but the file, so its result proves the
    // choice was really stored.
    Program next(m_ini);
    next.menu.LoadMenuSettings();
    QCOMPARE(checkedOf(next.message, TypeItems), QStringList{u"RemailersAnonSend"_s});
    QCOMPARE(next.state.RemailerType, 2);
    QVERIFY(!next.message.isEnabled(u"OptionsAdv"_s));
}

void TestMenuSettings::storedMarkersReadAsEmpty_data() {
    QTest::addColumn<QByteArray>("latent");
    QTest::addColumn<QByteArray>("cutmarks");
    QTest::addColumn<QString>("latentTime");
    QTest::addColumn<QString>("cutmarksText");
    // "zip" counts as empty for the latent time, while "--" is an ordinary cut mark and must come
    // through unchanged.
    QTest::newRow("cancel marker") << QByteArray("zip") << QByteArray("--") << QString() << u"--"_s;
    // The caption is dropped for both keys, not just for the latent time.
    QTest::newRow("greyed captions") << QByteArray("Option not selected")
                                     << QByteArray("Option not selected") << QString() << QString();
    QTest::newRow("values") << QByteArray("+0:30") << QByteArray("==") << u"+0:30"_s << u"=="_s;
}

// What earlier versions stored as markers never reaches a remailer as a value.
void TestMenuSettings::storedMarkersReadAsEmpty() {
    QFETCH(QByteArray, latent);
    QFETCH(QByteArray, cutmarks);
    QFETCH(QString, latentTime);
    QFETCH(QString, cutmarksText);
    writeIni("[Remailer Info]\r\nLatent=" + latent + "\r\nCutMarks=" + cutmarks + "\r\n");

    Program p(m_ini);
    p.menu.LoadMenuSettings();

    QCOMPARE(p.state.LatentTime, latentTime);
    QCOMPARE(p.state.Cutmarks, cutmarksText);
}

void TestMenuSettings::saveWritesInOrder() {
    Program p(m_ini);
    p.menu.LoadMenuSettings();
    // Items 0 and 1 are "none" and "chain", so item 2 is the first remailer. Its complete line,
    // padding included, is what gets stored.
    p.message.selectSelectorItem(2);
    p.state.Cutmarks = u"--"_s;
    p.state.LatentTime = u"+1:00"_s;
    for (const char* item : {"RemailersHash", "RemailersPost", "USENETGate", "PGPMin", "PGPEyes"}) {
        p.message.setChecked(QLatin1String(item), true);
    }
    // Loading without a file had checked USENETNone; unless it is cleared, two news routes would
    // be written as true.
    p.message.setChecked(u"USENETNone"_s, false);
    p.menu.SaveMenuSettings();

    // Each key is new to the empty file, so the file shows the order in which they came.
    const QByteArray expected =
        "[Remailer Info]\r\n"
        "Remailer=" +
        p.state.List1.at(0).toLatin1() +
        "\r\n"
        "CutMarks=--\r\n"
        "Latent=+1:00\r\n"
        "RemailersCut=\r\n"
        "RemailersLatent=\r\n"
        "RemailersHash=true\r\n"
        "RemailersPGP=\r\n"
        "RemailersCP=true\r\n"
        "RemailersAnonSend=\r\n"
        "RemailersXAnon=\r\n"
        "RemailersPost=true\r\n"
        "\r\n"
        "[News Posters]\r\n"
        "USENETNone=\r\n"
        "USENETXAnon=\r\n"
        "USENETGate=true\r\n"
        "USENETAnonSend=\r\n"
        "\r\n"
        "[PGP Info]\r\n"
        "PGPSelf=\r\n"
        "PGPObscurity=\r\n"
        "PGPMin=true\r\n"
        "PGPClose=\r\n"
        "PGPMultiple=\r\n"
        "PGPEyes=true\r\n";
    QCOMPARE(iniBytes(), expected);
    QVERIFY(p.prompts.records.isEmpty());  // no message confirms the save
}

// Start-up that stopped at a load error never restored the options: the menus show their design
// state, which must not overwrite what the user had stored.
void TestMenuSettings::saveAfterALoadErrorKeepsTheStoredOptions() {
    const QByteArray stored =
        "[Remailer Info]\r\nRemailer=chain\r\nLatent=+1:00\r\nCutMarks=--\r\n"
        "RemailersXAnon=true\r\nRemailersCP=\r\n";
    writeIni(stored);
    Program p(m_ini);

    // LoadMenuSettings has not run on this Program. The save must recognise that by itself, leave
    // every byte of the file alone and say so in one box.
    p.menu.SaveMenuSettings();

    QCOMPARE(iniBytes(), stored);
    QCOMPARE(p.prompts.records.size(), 1);
    QVERIFY(p.prompts.records.first().text.contains(u"not saved"_s));
    QCOMPARE(p.prompts.records.first().icon, PromptIcon::Exclamation);
}

// A file that cannot be written shows one box per key, which also shows the order across
// sections.
void TestMenuSettings::saveReportsEachFailedKeyInOrder() {
    // A directory in the file's place makes writing fail without relying on permissions, which
    // would not hold back a privileged user.
    QVERIFY(QDir().mkdir(m_ini));
    Program p(m_ini);
    // The load finds nothing to read but still counts as done, so the save goes ahead and fails
    // key by key instead of being refused.
    p.menu.LoadMenuSettings();
    p.state.LatentTime = u"+1:00"_s;
    p.menu.SaveMenuSettings();
    QStringList expected{u"Remailer=none"_s, u"CutMarks="_s, u"Latent=+1:00"_s};
    for (const char* key : {"RemailersCut", "RemailersLatent", "RemailersHash", "RemailersPGP",
                            "RemailersCP", "RemailersAnonSend", "RemailersXAnon", "RemailersPost",
                            "USENETNone", "USENETXAnon", "USENETGate", "USENETAnonSend", "PGPSelf",
                            "PGPObscurity", "PGPMin", "PGPClose", "PGPMultiple", "PGPEyes"}) {
        // The view compares characters, whereas comparing the bare pointers would compare
        // addresses. These two items are on because loading with nothing stored checks them; the
        // other keys get an empty value.
        const bool on = QByteArrayView(key) == "RemailersCP" || QByteArrayView(key) == "USENETNone";
        expected.append(QLatin1String(key) + u'=' + (on ? u"true"_s : QString()));
    }
    for (QString& text : expected) {
        text.prepend(u"Bad WritePrivateProfileString "_s);
    }
    // Three texts and eighteen options make 21 boxes. One failed key must not stop the ones after
    // it.
    QCOMPARE(p.prompts.messageTexts(), expected);
}

void TestMenuSettings::windowPlacement_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("width");
    QTest::newRow("normal") << int(WindowGeometry::State::Normal) << u"1200"_s << u"9000"_s;
    // For a maximised or minimised window the values already in the file stay, so the expected
    // numbers are those written by the test, not those of the window.
    QTest::newRow("maximised") << int(WindowGeometry::State::Maximised) << u"15"_s << u"8760"_s;
    QTest::newRow("minimised") << int(WindowGeometry::State::Minimised) << u"15"_s << u"8760"_s;
}

void TestMenuSettings::windowPlacement() {
    QFETCH(int, state);
    QFETCH(QString, top);
    QFETCH(QString, width);
    writeIni("[Settings]\r\nTop=15\r\nLeft=30\r\nWidth=8760\r\nHeight=6345\r\n");
    Program p(m_ini);
    FixedWindow window;
    window.state = WindowGeometry::State(state);
    // All four numbers differ from the stored ones, so a key that was wrongly kept or wrongly
    // overwritten shows up: the top is 1200 against 15, the left edge 45 against 30.
    window.top = 1200;
    window.left = 45;
    window.width = 9000;
    window.height = 7005;
    // No load comes before this call: storing the placement does not depend on the menu options
    // having been restored.
    p.menu.SaveWindowPlacement(window);
    QCOMPARE(p.settings.ReadSetting(u"Settings"_s, u"Top"_s), top);
    QCOMPARE(p.settings.ReadSetting(u"Settings"_s, u"Width"_s), width);
    const bool normal = window.state == WindowGeometry::State::Normal;
    QCOMPARE(p.settings.ReadSetting(u"Settings"_s, u"Left"_s), normal ? u"45"_s : u"30"_s);
    QCOMPARE(p.settings.ReadSetting(u"Settings"_s, u"Height"_s), normal ? u"7005"_s : u"6345"_s);
}

// Runs without a GUI application, which suffices because PlainMessage and FixedWindow stand in for
// real windows. The generated moc source has to be included after the class, as the Q_OBJECT class
// is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMenuSettings)
#include "test_menu_settings.moc"
