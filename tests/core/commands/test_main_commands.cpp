// The main window's small commands on a message held in memory.

#include "core/commands/MainCommands.h"
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/state/ProgramConstants.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QStringList newsRoutes = {QStringLiteral("USENETNone"), QStringLiteral("USENETGate"),
                                QStringLiteral("UseNetAnonSend"), QStringLiteral("USENETXAnon")};

// The news routes for which the model says yes, in menu order.
QStringList routesWhere(const MessageModel& m, bool (MessageModel::*state)(const QString&) const) {
    // The result follows the order of newsRoutes, not the order in which routes were set, so
    // expected lists must name "USENETNone" before any other route.
    QStringList found;
    for (const QString& r : newsRoutes) {
        if ((m.*state)(r)) {
            found.append(r);
        }
    }
    return found;
}

QStringList checkedRoutes(const MessageModel& m) {
    return routesWhere(m, &MessageModel::isChecked);
}
QStringList visibleRoutes(const MessageModel& m) {
    return routesWhere(m, &MessageModel::isVisible);
}

// The position in this list is the option's bit number in remailerTypeSwitchFiltersByNewType(),
// and its length sets the number of rows there: one more option doubles them.
const QStringList advancedOptions = {
    QStringLiteral("RemailersPGP"), QStringLiteral("RemailersHash"),
    QStringLiteral("RemailersLatent"), QStringLiteral("RemailersCut"),
    QStringLiteral("RemailersPost")};

QString entryFor(const char* address) {
    return QString::fromLatin1(address).leftJustified(33) + QStringLiteral("  1:02:03 99.98%");
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. Renaming one of such a pair without the other separates
// the test from its rows.
class TestMainCommands : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees what an earlier one left behind.
    void init() {
        // Assigned in place: m_state stays the same object, while the message, prompts and
        // commands are replaced. The commands are made last because they are built on the three
        // others.
        m_state = AppState{};
        m_message = std::make_unique<PlainMessage>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_commands = std::make_unique<MainCommands>(m_state, *m_message, *m_prompts);
    }

    void remailerTypeResetsNewsRoute_data() {
        QTest::addColumn<QString>("typeItem");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fittingRoute");
        QTest::addColumn<bool>("advancedEnabled");
        // Only this type leaves the advanced options menu enabled. Its fitting route is also the
        // one the test checks beforehand, so this row shows that the route goes back to "None"
        // even when it would suit the new type.
        QTest::newRow("Cypherpunk") << "RemailersCP" << int(CypherpunkType) << "USENETGate" << true;
        QTest::newRow("Anon-Send")
            << "RemailersAnonSend" << int(AnonSendType) << "UseNetAnonSend" << false;
        QTest::newRow("X-Anon") << "RemailersXAnon" << int(XAnonType) << "USENETXAnon" << false;
    }

    // Choosing a type while the gateway route is checked leaves "None" the only checked route
    // and shows only the route that fits the type besides it.
    void remailerTypeResetsNewsRoute() {
        QFETCH(QString, typeItem);
        QFETCH(int, type);
        QFETCH(QString, fittingRoute);
        QFETCH(bool, advancedEnabled);
        m_commands->ChooseNewsRoute(NewsGateway);
        // An advanced option set before the switch has to outlast it, even for the types that
        // disable the menu holding it.
        m_message->setChecked(QStringLiteral("RemailersHash"), true);
        QCOMPARE(m_state.NewsPostType, NewsGateway);

        m_commands->ChooseRemailerType(type);

        // Goes through all three type items, so the earlier type must have lost its check mark as
        // well as the new one gained it.
        for (const char* item : {"RemailersCP", "RemailersAnonSend", "RemailersXAnon"}) {
            QCOMPARE(m_message->isChecked(QLatin1String(item)), typeItem == QLatin1String(item));
        }
        QCOMPARE(m_state.RemailerType, type);
        QCOMPARE(checkedRoutes(*m_message), QStringList{QStringLiteral("USENETNone")});
        QCOMPARE(visibleRoutes(*m_message),
                 (QStringList{QStringLiteral("USENETNone"), fittingRoute}));
        QCOMPARE(m_state.NewsPostType, NewsNone);
        QCOMPARE(m_message->isEnabled(QStringLiteral("OptionsAdv")), advancedEnabled);
        QVERIFY(m_message->isChecked(QStringLiteral("RemailersHash")));
        // The selector was rebuilt.
        QCOMPARE(m_message->selectorText(), QStringLiteral("none"));
    }

    void remailerTypeSwitchFiltersByNewType_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("options");
        const QList<std::pair<int, const char*>> types = {
            {CypherpunkType, "Cypherpunk"}, {AnonSendType, "Anon-Send"}, {XAnonType, "X-Anon"}};
        for (const auto& [from, fromName] : types) {
            for (const auto& [to, toName] : types) {
                // One row for each subset of the five options: 32 subsets times 9 pairs of types,
                // 288 rows. Pairs with the same type twice are included.
                for (int options = 0; options < 1 << advancedOptions.size(); ++options) {
                    // The subset is part of the row's name in hexadecimal, so a failure can be
                    // traced to its options: "options 05" has bits 0 and 2 set, RemailersPGP and
                    // RemailersLatent.
                    QTest::addRow("%s to %s, options %02x", fromName, toName, options)
                        << from << to << options;
                }
            }
        }
    }

    // The first rebuild after a switch already follows the new type's rules: it offers what a
    // second rebuild, with nothing else changed, offers.
    void remailerTypeSwitchFiltersByNewType() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, options);
        // The same six addresses stand in the capability lines below. The entries differ in type
        // and in the extra words they carry, from none to all five, so that both the type and the
        // options have something to tell apart.
        m_state.List1 = {entryFor("cp@x.ex"),   entryFor("cppgp@x.ex"),   entryFor("cpall@x.ex"),
                         entryFor("eric@x.ex"), entryFor("ericpgp@x.ex"), entryFor("penet@x.ex")};
        m_state.RemailerCaps = {
            QStringLiteral("$remailer{\"a\"} = \"<cp@x.ex> cpunk\";"),
            QStringLiteral("$remailer{\"b\"} = \"<cppgp@x.ex> cpunk pgp\";"),
            QStringLiteral("$remailer{\"c\"} = \"<cpall@x.ex> cpunk pgp hash latent cut post\";"),
            QStringLiteral("$remailer{\"d\"} = \"<eric@x.ex> eric\";"),
            QStringLiteral("$remailer{\"e\"} = \"<ericpgp@x.ex> eric pgp\";"),
            QStringLiteral("$remailer{\"f\"} = \"<penet@x.ex> penet\";")};
        // The count is a field of its own beside the list and has to be set along with it.
        m_state.RemailerCapsCount = int(m_state.RemailerCaps.size());
        m_commands->ChooseRemailerType(from);
        // The options are set after the first choice of type, so the second choice is the one that
        // meets this combination.
        for (int i = 0; i < int(advancedOptions.size()); ++i) {
            m_message->setChecked(advancedOptions.at(i), (options & (1 << i)) != 0);
        }

        m_commands->ChooseRemailerType(to);
        // Copied before the next call fills the selector again; otherwise the comparison would
        // have only the second result to look at.
        const QStringList firstRebuild = m_message->selectorItems();
        // Called directly rather than through a command, so that the type and the options stay as
        // the switch left them and any difference comes from the first rebuild.
        FilterRemailerList(*m_message, m_state);

        QCOMPARE(firstRebuild, m_message->selectorItems());
    }

    void newsRouteIsExclusive_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("item");
        QTest::newRow("gateway") << int(NewsGateway) << "USENETGate";
        QTest::newRow("anon-send") << int(NewsAnonSend) << "UseNetAnonSend";
        QTest::newRow("x-anon") << int(NewsXAnon) << "USENETXAnon";
        QTest::newRow("none") << int(NewsNone) << "USENETNone";
    }

    void newsRouteIsExclusive() {
        QFETCH(int, code);
        QFETCH(QString, item);
        // Starts from a route other than "None", so a check mark left behind would show up in the
        // list. In the x-anon row the same route is chosen twice and must stay checked, not toggle
        // off.
        m_commands->ChooseNewsRoute(NewsXAnon);
        m_commands->ChooseNewsRoute(code);
        QCOMPARE(checkedRoutes(*m_message), QStringList{item});
        QCOMPARE(m_state.NewsPostType, code);
    }

    void obscurityGreysEncryptToRemailers() {
        // Checked beforehand, so that the toggle has a mark to remove and not just an item to
        // disable.
        m_message->setChecked(QStringLiteral("RemailersPGP"), true);
        m_commands->ToggleObscurity();
        QVERIFY(m_message->isChecked(QStringLiteral("PGPObscurity")));
        QVERIFY(!m_message->isChecked(QStringLiteral("RemailersPGP")));
        QVERIFY(!m_message->isEnabled(QStringLiteral("RemailersPGP")));
        QCOMPARE(m_state.ObscurityOn, 1);

        m_commands->ToggleObscurity();
        QVERIFY(!m_message->isChecked(QStringLiteral("PGPObscurity")));
        QVERIFY(m_message->isEnabled(QStringLiteral("RemailersPGP")));
        // Switching obscurity off makes the item available again but does not bring back the mark
        // it had before.
        QVERIFY(!m_message->isChecked(QStringLiteral("RemailersPGP")));
        QCOMPARE(m_state.ObscurityOn, 0);
    }

    void fileInputSwitchesCaptions() {
        const QStringList items = {QStringLiteral("PGPEncrypt"), QStringLiteral("PGPDecrypt"),
                                   QStringLiteral("PGPEnSign"), QStringLiteral("PGPSign")};
        // Reads the captions afresh at each call, in the order of items, which the expected lists
        // below have to follow.
        auto captions = [&] {
            QStringList c;
            for (const QString& i : items) {
                c.append(m_message->caption(i));
            }
            return c;
        };
        // Taken before the first toggle, so the later comparison shows that the second toggle
        // restores the starting captions; the literal texts are checked separately.
        const QStringList messageCaptions = captions();
        m_commands->ToggleFileInput();
        QCOMPARE(captions(),
                 (QStringList{u"&Encrypt file..."_s, u"&Decrypt file..."_s,
                              u"Encrypt and &sign file..."_s, u"&Clear sign file..."_s}));
        QVERIFY(m_message->isChecked(QStringLiteral("PGPFile")));
        m_commands->ToggleFileInput();
        QCOMPARE(captions(), messageCaptions);
        QCOMPARE(messageCaptions,
                 (QStringList{u"&Encrypt message"_s, u"&Decrypt message"_s,
                              u"Encrypt and &sign message"_s, u"&Clear sign message"_s}));
        QVERIFY(!m_message->isChecked(QStringLiteral("PGPFile")));
    }

    void pgpWindowToggles() {
        m_commands->TogglePgpMinimized();
        QCOMPARE(m_state.PgpWindowStyle, 2);
        m_commands->TogglePgpMinimized();
        QCOMPARE(m_state.PgpWindowStyle, 1);
        // Auto-close shows in two places that must agree: the file name in the state and the check
        // mark in the model.
        m_commands->TogglePgpAutoClose();
        QCOMPARE(m_state.PifName, QStringLiteral("nmpgpx.pif"));
        QVERIFY(m_message->isChecked(QStringLiteral("PGPClose")));
        m_commands->TogglePgpAutoClose();
        QCOMPARE(m_state.PifName, QStringLiteral("nmpgp.pif"));
    }

    void clearAllKeepsSelectorAndChecks() {
        // Header rows count from 1 up to and including HeaderRowCount, while the selector's items
        // below count from 0.
        for (int r = 1; r <= MessageModel::HeaderRowCount; ++r) {
            m_message->setHeaderText(r, QStringLiteral("row %1").arg(r));
        }
        m_message->setBodyText(QStringLiteral("body\r\n"));
        m_message->addSelectorItem(QStringLiteral("none"));
        m_message->addSelectorItem(QStringLiteral("remailer@example.org  1:00 99%"));
        // Selects the second entry, because a selector that was reset to its first would read
        // "none" and be noticed.
        m_message->selectSelectorItem(1);
        m_message->setChecked(QStringLiteral("PGPSelf"), true);

        // The filled rows and body make this call ask first. No answer is queued here, so the test
        // relies on the scripted prompts' own reply letting the clearing go ahead.
        m_commands->ClearAll();

        for (int r = 1; r <= MessageModel::HeaderRowCount; ++r) {
            QCOMPARE(m_message->headerText(r), QString());
        }
        QCOMPARE(m_message->bodyText(), QString());
        QCOMPARE(m_message->selectorText(), QStringLiteral("remailer@example.org  1:00 99%"));
        QVERIFY(m_message->isChecked(QStringLiteral("PGPSelf")));
        QVERIFY(m_message->isChecked(QStringLiteral("RemailersCP")));
    }

    // Clearing cannot be undone: it asks first when something would be lost, and No keeps it.
    void clearingAsksFirst_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("asked");
        QTest::newRow("message") << false << u"body\r\n"_s << u"kept"_s << true;
        // The filled subject does not count here: ClearMessage() concerns the body alone, so with
        // an empty body there is nothing to ask about and the subject must survive.
        QTest::newRow("empty message") << false << QString() << u"kept"_s << false;
        QTest::newRow("all, only a field filled") << true << QString() << u"subject"_s << true;
        QTest::newRow("all, nothing filled") << true << QString() << QString() << false;
    }

    void clearingAsksFirst() {
        QFETCH(bool, all);
        QFETCH(QString, body);
        QFETCH(QString, subject);
        QFETCH(bool, asked);
        m_message->setBodyText(body);
        m_message->setHeaderText(2, subject);
        // Queued for every row, also those where no question is expected; there it simply stays
        // unused.
        m_prompts->messageAnswers.enqueue(PromptAnswer::No);

        if (all) {
            // Cleared only when there was nothing to ask about.
            QCOMPARE(m_commands->ClearAll(), !asked);
        } else {
            m_commands->ClearMessage();
        }

        // Checks the exact number, so a second question fails the test just as a missing one does.
        QCOMPARE(m_prompts->records.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_prompts->records.first().buttons, PromptButtons::YesNo);
        }
        // Holds for all rows: where the question came, No kept the text, and where it did not,
        // what the command clears was empty already.
        QCOMPARE(m_message->bodyText(), body);
        QCOMPARE(m_message->headerText(2), subject);
    }

    void nymTemplates_data() {
        QTest::addColumn<bool>("passwordTemplate");
        QTest::addColumn<QString>("expectedTop");
        QTest::newRow("password") << true << "From: mynym\r\nPassword: \r\nNew-Password: \r\n\r\n";
        // The recipient in the To line is the one the test puts into the message's To field, which
        // the command then replaces with the alias address.
        QTest::newRow("message") << false
                                 << u"From: mynym@"_s + NymServerHost() +
                                        u" (My Nym)\r\nPassword: \r\nTo: friend@example.com\r\n"
                                        "Subject: \r\n\r\n"_s;
    }

    void nymTemplates() {
        QFETCH(bool, passwordTemplate);
        QFETCH(QString, expectedTop);
        m_state.NymName = QStringLiteral("mynym");
        m_state.NymFullName = QStringLiteral("My Nym");
        m_message->setToText(QStringLiteral("friend@example.com"));
        m_message->setBodyText(QStringLiteral("old body\r\n"));
        // Placed inside the old text on purpose: both templates go to the top of the body wherever
        // the caret is, unlike the feedback template.
        m_message->setCaretPosition(4);
        if (passwordTemplate) {
            m_commands->InsertNymPasswordTemplate();
        } else {
            m_commands->InsertNymMessageTemplate();
        }
        QCOMPARE(m_message->bodyText(), expectedTop + QStringLiteral("old body\r\n"));
        QCOMPARE(m_message->toText(), NymAliasAddress());
        QVERIFY(m_message->reminderVisible());
    }

    void encryptNymMessageHidesReminder() {
        ScriptedEncryptor encryptor(*m_message);
        m_message->setToText(NymAliasAddress());
        m_message->setBodyText(QStringLiteral("text\r\n"));
        // Shown beforehand, so that finding it hidden at the end is the command's doing.
        m_message->setReminderVisible(true);
        m_commands->EncryptNymMessage(encryptor);
        // Comparing the whole list also proves that the encryptor was called only once.
        QCOMPARE(encryptor.calls,
                 (QList<ScriptedEncryptor::Call>{{NymAliasAddress(), QStringLiteral("-eatw")}}));
        QCOMPARE(m_message->bodyText(),
                 ScriptedEncryptor::armoured(NymAliasAddress(), QStringLiteral("text\r\n")));
        QVERIFY(!m_message->reminderVisible());
    }

    void feedbackTemplateAtCaret() {
        m_message->setBodyText(QStringLiteral("before after"));
        // Position 7 is just behind "before ", so the greeting must split the body there and push
        // "after" behind a blank line.
        m_message->setCaretPosition(7);
        m_commands->InsertFeedbackTemplate();
        QCOMPARE(m_message->toText(), FeedbackAddress());
        QCOMPARE(m_message->headerText(2), QStringLiteral("Nimbrel feedback"));
        const QString expected =
            QStringLiteral("before ") + FeedbackGreeting() + QStringLiteral("\r\n\r\nafter");
        QCOMPARE(m_message->bodyText(), expected);
        // The caret ends up behind the whole body, "after" included, not just behind the inserted
        // text.
        QCOMPARE(m_message->caretPosition(), int(expected.size()));
    }

    void pickRecipient_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("expectedTo");
        QTest::newRow("chosen") << true << "Alice <alice@example.org>";
        QTest::newRow("cancelled") << false << "typed@example.net";
    }

    void pickRecipient() {
        QFETCH(bool, chosen);
        QFETCH(QString, expectedTo);
        ScriptedEngineDialogs dialogs(m_state);
        // The answer is arranged before the command runs, since the chooser is opened and answered
        // within PickRecipient().
        if (chosen) {
            dialogs.answerKeyChooser(QStringLiteral("Alice <alice@example.org>"));
        } else {
            dialogs.cancelKeyChooser();
        }
        m_message->setToText(QStringLiteral("typed@example.net"));
        m_commands->PickRecipient(dialogs);
        // The chooser is opened once in both rows, and its text is compared letter by letter, so a
        // change of wording in the program has to be made here too.
        QCOMPARE(dialogs.keyQueries, QStringList{QStringLiteral("an unknown recepient")});
        QCOMPARE(m_message->toText(), expectedTo);
    }

  private:
    // Members are destroyed in reverse order, so the commands go before the prompts, message and
    // state they work on. Keep m_commands last.
    AppState m_state;
    std::unique_ptr<PlainMessage> m_message;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<MainCommands> m_commands;
};

// Runs the tests under a QCoreApplication, so they need no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMainCommands)
#include "test_main_commands.moc"
