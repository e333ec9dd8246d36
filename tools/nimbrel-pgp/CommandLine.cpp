#include "tools/nimbrel-pgp/CommandLine.h"

#include "tools/nimbrel-pgp/PgpFailure.h"

namespace nimbrel {

namespace {

[[noreturn]] void usageFailure(const QString& message) {
    throw PgpFailure(message, PgpFailure::UsageError);
}

// The key command of "-k..." words: the letter after k chooses it; "-kxa" extracts in armour.
PgpOperation keyOperation(const QString& letters, PgpCommand& command) {
    const QChar which = letters.size() > 1 ? letters.at(1) : QChar();
    const QString rest = letters.mid(2);
    if (which == QLatin1Char('v') && rest.count(QLatin1Char('v')) == rest.size()) {
        return PgpOperation::ViewKeys;
    }
    if (which == QLatin1Char('a') && rest.isEmpty()) {
        return PgpOperation::AddKeys;
    }
    if (which == QLatin1Char('r') && rest.isEmpty()) {
        return PgpOperation::RemoveKey;
    }
    if (which == QLatin1Char('x') && (rest.isEmpty() || rest == QLatin1String("a"))) {
        command.armour = !rest.isEmpty();
        return PgpOperation::ExtractKey;
    }
    usageFailure(QStringLiteral("Unknown key command '-%1'.").arg(letters));
}

bool switchValue(const QString& word, const QString& value) {
    const QString lower = value.toLower();
    if (lower.isEmpty() || lower == QLatin1String("on") || lower == QLatin1String("yes") ||
        lower == QLatin1String("1")) {
        return true;
    }
    if (lower == QLatin1String("off") || lower == QLatin1String("no") ||
        lower == QLatin1String("0")) {
        return false;
    }
    usageFailure(QStringLiteral("Bad value in '%1': use on or off.").arg(word));
}

void applySwitch(const QString& word, PgpCommand& command) {
    const QString body = word.mid(1);
    const qsizetype equals = body.indexOf(QLatin1Char('='));
    const QString name = body.left(equals).toLower();
    const bool on = switchValue(word, equals < 0 ? QString() : body.mid(equals + 1));
    if (name == QLatin1String("clearsig")) {
        command.clearSign = on;
    } else if (name == QLatin1String("batchmode")) {
        command.batchMode = on;
    } else if (name == QLatin1String("force")) {
        command.force = on;
    } else if (name == QLatin1String("armor")) {
        command.armour = on;
    } else if (name == QLatin1String("textmode")) {
        command.textMode = on;
    } else {
        usageFailure(QStringLiteral("Unknown configuration switch '%1'.").arg(word));
    }
}

QString takeValue(const QStringList& arguments, qsizetype& next, QChar letter) {
    if (next >= arguments.size()) {
        usageFailure(QStringLiteral("Option -%1 needs an argument.").arg(letter));
    }
    return arguments.at(next++);
}

}  // namespace

PgpCommand parseCommandLine(const QStringList& arguments) {
    PgpCommand command;
    bool keyCommand = false;
    bool help = false;
    for (qsizetype next = 0; next < arguments.size();) {
        const QString& word = arguments.at(next++);
        if (word.startsWith(QLatin1Char('+')) && word.size() > 1) {
            applySwitch(word, command);
            continue;
        }
        if (!word.startsWith(QLatin1Char('-')) || word.size() == 1) {
            command.operands.append(word);
            continue;
        }
        const QString letters = word.mid(1).toLower();
        if (letters.startsWith(QLatin1Char('k'))) {
            if (keyCommand) {
                usageFailure(QStringLiteral("Only one key command at a time."));
            }
            keyCommand = true;
            command.operation = keyOperation(letters, command);
            continue;
        }
        for (const QChar letter : letters) {
            switch (letter.unicode()) {
                case 'e':
                    command.encrypt = true;
                    break;
                case 'c':
                    command.conventional = true;
                    break;
                case 's':
                    command.sign = true;
                    break;
                case 'a':
                    command.armour = true;
                    break;
                case 't':
                    command.textMode = true;
                    break;
                case 'm':
                    command.eyesOnly = true;
                    break;
                case 'w':
                    command.wipe = true;
                    break;
                case 'h':
                    help = true;
                    break;
                case 'o':
                    command.outputFile = takeValue(arguments, next, letter);
                    break;
                case 'u':
                    command.signingId = takeValue(arguments, next, letter);
                    break;
                default:
                    usageFailure(QStringLiteral("Unknown option letter '%1' in '%2'.")
                                     .arg(letter)
                                     .arg(word));
            }
        }
    }
    const bool encryptOrSign = command.encrypt || command.conventional || command.sign;
    if (keyCommand && encryptOrSign) {
        usageFailure(QStringLiteral("A key command cannot be combined with -e, -c or -s."));
    }
    if (help) {
        command.operation = PgpOperation::Help;
    } else if (!keyCommand) {
        if (encryptOrSign) {
            command.operation = PgpOperation::EncryptOrSign;
        } else if (!command.operands.isEmpty()) {
            command.operation = PgpOperation::Decrypt;
        }
    }
    return command;
}

}  // namespace nimbrel
